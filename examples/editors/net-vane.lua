-- net-vane for SPICE netlists (filetype "spice": *.sp, *.spice) in Neovim's built-in LSP
-- client. One server serves every netlist of the session.
local net_vane = {
  name = 'net-vane',
  cmd = { 'net-vane' },
  settings = {
    netVane = {
      dialect = 'hspice',                -- 'hspice', 'ngspice' or 'ltspice'
      libraryPaths = {},                 -- directories for relative include paths
      include = { maxDepth = 16 },
      analysisMode = 'auto',             -- 'auto', 'full' or 'extracted'
      extractedByteThreshold = 16777216, -- bytes from which 'auto' means extracted
    },
  },
}
local client_id
vim.api.nvim_create_autocmd('FileType', {
  pattern = 'spice',
  callback = function(args)
    if not (client_id and vim.lsp.get_client_by_id(client_id)) then
      net_vane.root_dir = vim.loop.cwd()
      client_id = vim.lsp.start_client(net_vane)
    end
    vim.lsp.buf_attach_client(args.buf, client_id)
  end,
})
