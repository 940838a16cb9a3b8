-- Loads the README's set-up (examples/editors/net-vane.lua), opens a netlist that includes
-- another file, and checks what an editor user sees: the server attached, diagnostics, a hover
-- on a .model line, go-to-definition of a subcircuit defined in the included file, and
-- whole-buffer formatting written back to disk.

local failures = {}
local function check(condition, what)
  if not condition then
    table.insert(failures, what)
  end
end

local function write_file(path, text)
  local file = assert(io.open(path, 'wb'))
  file:write(text)
  file:close()
end

local function read_file(path)
  local file = assert(io.open(path, 'rb'))
  local text = file:read('*a')
  file:close()
  return text
end

local function run()
  local binary = assert(os.getenv('NET_VANE_BINARY'), 'NET_VANE_BINARY is not set')
  local dir = vim.fn.tempname()
  vim.fn.mkdir(dir, 'p')

  write_file(dir .. '/amp.sp', table.concat({
    '* amplifier cell',
    '.subckt amp in out',
    'R1 in out 1k',
    '.ends amp',
    '',
  }, '\n'))
  local top = dir .. '/top.sp'
  write_file(top, table.concat({
    '* top level',
    '.include amp.sp',
    '.model nch nmos level=1',
    'M1 d g 0 0 nch w=1u l=1u',
    'X1 in out amp',
    'X2 a   b  missing_cell',
    '.end',
    '',
  }, '\n'))

  -- The set-up finds 'net-vane' on PATH, as a user's does: it must be the binary under test.
  check(vim.fn.exepath('net-vane') == binary, 'net-vane on PATH is ' .. vim.fn.exepath('net-vane'))
  dofile(assert(os.getenv('NET_VANE_NEOVIM_SETUP'), 'NET_VANE_NEOVIM_SETUP is not set'))

  vim.cmd('edit ' .. vim.fn.fnameescape(top))
  local bufnr = vim.api.nvim_get_current_buf()
  local attached = vim.wait(30000, function()
    return #vim.lsp.buf_get_clients(bufnr) > 0
  end, 20)
  local client_id = assert(attached and next(vim.lsp.buf_get_clients(bufnr)),
    'the set-up attached no client to the netlist')
  check(vim.lsp.get_client_by_id(client_id).name == 'net-vane', 'the client is net-vane')

  local got_diagnostics = vim.wait(10000, function()
    return #vim.diagnostic.get(bufnr) > 0
  end, 20)
  check(got_diagnostics, 'diagnostics were published')
  local diagnostics = vim.diagnostic.get(bufnr)
  check(#diagnostics == 1, 'exactly one diagnostic, got ' .. #diagnostics)
  if diagnostics[1] then
    check(diagnostics[1].message == "'missing_cell' is not defined as a model or subcircuit",
      'unknown-model message, got ' .. tostring(diagnostics[1].message))
    check(diagnostics[1].lnum == 5, 'diagnostic on line 5, got ' .. tostring(diagnostics[1].lnum))
    check(diagnostics[1].severity == vim.diagnostic.severity.WARN, 'diagnostic is a warning')
  end

  local client = vim.lsp.get_client_by_id(client_id)
  local uri = vim.uri_from_bufnr(bufnr)
  -- The result of a request at a position of the netlist, or nil (a failed check) without one.
  local function request_at(method, line, character)
    local answer = client.request_sync(method, {
      textDocument = { uri = uri },
      position = { line = line, character = character },
    }, 10000, bufnr)
    check(answer and answer.result, method .. ' answered')
    return answer and answer.result
  end

  local hover = request_at('textDocument/hover', 2, 9)
  if hover then
    local value = hover.contents.value or ''
    check(value:find('### `.model` — Define a device model', 1, true) ~= nil, 'hover shows the .model entry: ' .. value)
    check(hover.range.start.line == 2 and hover.range.start.character == 0
      and hover.range['end'].character == 6, 'hover range is the .model token')
  end

  local definition = request_at('textDocument/definition', 4, 11)
  if definition then
    local location = definition
    if vim.tbl_islist(location) then
      location = location[1]
    end
    check(location and vim.uri_to_fname(location.uri) == vim.loop.fs_realpath(dir .. '/amp.sp'),
      'definition is in amp.sp: ' .. vim.inspect(location))
    check(location and location.range.start.line == 1 and location.range.start.character == 8,
      'definition points at the .subckt name')
  end

  vim.lsp.buf.formatting_sync(nil, 10000)
  vim.cmd('write')
  local expected = table.concat({
    '* top level',
    '.INCLUDE amp.sp',
    '.MODEL nch nmos level=1',
    'M1 d  g   0            0 nch w=1u l=1u',
    'X1 in out amp',
    'X2 a  b   missing_cell',
    '.END',
    '',
  }, '\n')
  local written = read_file(top)
  check(written == expected, 'formatted file on disk:\n' .. written)

  vim.lsp.stop_client(client_id)
end

local ok, err = pcall(run)
if not ok then
  table.insert(failures, 'error: ' .. tostring(err))
end
if #failures > 0 then
  io.stderr:write('neovim session failed:\n  ' .. table.concat(failures, '\n  ') .. '\n')
  vim.cmd('cquit 1')
else
  io.stdout:write('neovim session: all checks passed\n')
  vim.cmd('qall!')
end
