/*
 * The line grammar's parse tables and lexer for the tree-sitter library (ABI version 14),
 * exported as tree_sitter_spice. grammar.js states the same grammar in the generator's
 * language; this file, in the layout the generator writes, is kept by hand beside it: the build
 * never runs `tree-sitter generate` and scripts/setup.sh installs no generator, so a change to
 * either file is made to both.
 *
 * grammar/tests/grammar_test.cpp (the program grammar_grammar_test in the build's grammar/
 * folder) pins what a change must keep or update: the language record (version, counts,
 * symbols in order with visibility and naming), the kind and extent of each line token, and
 * the error nodes for characters that start no line. The spice-parser tests parse through it.
 *
 * The pragma below is the one place that quiets -Wmissing-field-initializers for these
 * tables; the target builds with the project's -Wall -Wextra -Werror.
 */

#include <tree_sitter/parser.h>

#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

#define LANGUAGE_VERSION 14
/* Five parse states size ts_lex_modes and ts_primary_state_ids. Because LARGE_STATE_COUNT is 4,
   states 0 to 3 are full rows of ts_parse_table, and state 4 is looked up in the small table
   instead. */
#define STATE_COUNT 5
#define LARGE_STATE_COUNT 4
/* Nine symbols: the end symbol, five line tokens and three nonterminals. TOKEN_COUNT 6 counts the
   end symbol with the tokens, so symbols 0 to 5 are terminals and 6 to 8 are nonterminals. */
#define SYMBOL_COUNT 9
#define ALIAS_COUNT 0
#define TOKEN_COUNT 6
#define EXTERNAL_TOKEN_COUNT 0
#define FIELD_COUNT 0
/* The longest production has two children (the repeat reduced from two entries). Production id 0
   is the only one, since no rule uses aliases or fields. */
#define MAX_ALIAS_SEQUENCE_LENGTH 2
#define PRODUCTION_ID_COUNT 1

/* Symbol 0 is ts_builtin_sym_end from parser.h, so numbering starts at 1. This order is the symbol
   order grammar_test.cpp pins, and every table below is indexed by these values. */
enum ts_symbol_identifiers {
  sym_comment_line = 1,
  sym_continuation_line = 2,
  sym_dot_directive_line = 3,
  sym_data_value_line = 4,
  sym_instance_line = 5,
  sym_source_file = 6,
  sym__line = 7,
  aux_sym_source_file_repeat1 = 8,
};

static const char * const ts_symbol_names[] = {
  [ts_builtin_sym_end] = "end",
  [sym_comment_line] = "comment_line",
  [sym_continuation_line] = "continuation_line",
  [sym_dot_directive_line] = "dot_directive_line",
  [sym_data_value_line] = "data_value_line",
  [sym_instance_line] = "instance_line",
  [sym_source_file] = "source_file",
  [sym__line] = "_line",
  [aux_sym_source_file_repeat1] = "source_file_repeat1",
};

/* Each symbol is its own public symbol, so no two symbols share a node type. */
static const TSSymbol ts_symbol_map[] = {
  [ts_builtin_sym_end] = ts_builtin_sym_end,
  [sym_comment_line] = sym_comment_line,
  [sym_continuation_line] = sym_continuation_line,
  [sym_dot_directive_line] = sym_dot_directive_line,
  [sym_data_value_line] = sym_data_value_line,
  [sym_instance_line] = sym_instance_line,
  [sym_source_file] = sym_source_file,
  [sym__line] = sym__line,
  [aux_sym_source_file_repeat1] = aux_sym_source_file_repeat1,
};

/* The end symbol, _line and source_file_repeat1 are invisible, so they never appear as nodes of
   their own. The repeat is also unnamed. */
static const TSSymbolMetadata ts_symbol_metadata[] = {
  [ts_builtin_sym_end] = {
    .visible = false,
    .named = true,
  },
  [sym_comment_line] = {
    .visible = true,
    .named = true,
  },
  [sym_continuation_line] = {
    .visible = true,
    .named = true,
  },
  [sym_dot_directive_line] = {
    .visible = true,
    .named = true,
  },
  [sym_data_value_line] = {
    .visible = true,
    .named = true,
  },
  [sym_instance_line] = {
    .visible = true,
    .named = true,
  },
  [sym_source_file] = {
    .visible = true,
    .named = true,
  },
  [sym__line] = {
    .visible = false,
    .named = true,
  },
  [aux_sym_source_file_repeat1] = {
    .visible = false,
    .named = false,
  },
};

/* A single production row of zeros means no child of any production is aliased. */
static const TSSymbol ts_alias_sequences[PRODUCTION_ID_COUNT][MAX_ALIAS_SEQUENCE_LENGTH] = {
  [0] = {0},
};

static const uint16_t ts_non_terminal_alias_map[] = {
  0,
};

/* Each state is its own primary state, as the identity check in grammar_test.cpp expects. */
static const TSStateId ts_primary_state_ids[STATE_COUNT] = {
  [0] = 0,
  [1] = 1,
  [2] = 2,
  [3] = 3,
  [4] = 4,
};

/* One lexer serves every parse state. Each line token runs from its first character up to, but not
   including, the next newline or NUL byte, so a trailing carriage return stays inside the token.
   ADVANCE jumps at once, so in each case the first matching test wins. The last accepting state
   reached gives the token; a start with no accepting state yields no token, and the parser reports
   an error there. */
static bool ts_lex(TSLexer *lexer, TSStateId state) {
  START_LEXER();
  eof = lexer->eof(lexer);
  switch (state) {
    case 0:
      /* State 4 accepts the end symbol and nothing else. */
      if (eof) ADVANCE(4);
      if (lookahead == '$' ||
          lookahead == '*' ||
          lookahead == ';') ADVANCE(5);
      if (lookahead == '+') ADVANCE(6);
      /* A minus sign accepts nothing by itself: it needs a digit, or a dot followed by a digit.
         "-x" therefore starts no token. */
      if (lookahead == '-') ADVANCE(1);
      /* A dot followed by a digit gives a data value, as in ".5". A letter or underscore gives a
         directive. ". model" starts nothing, because a space follows the dot. */
      if (lookahead == '.') ADVANCE(2);
      /* The range from tab to carriage return covers tab, newline, vertical tab, form feed and
         carriage return. This skip is what consumes the newline between lines and any indentation
         before a token. */
      if (('\t' <= lookahead && lookahead <= '\r') ||
          lookahead == ' ') SKIP(0)
      if (('0' <= lookahead && lookahead <= '9')) ADVANCE(10);
      /* Only ASCII letters start an instance. An underscore or a byte of 0x80 and above starts no
         line. */
      if (('A' <= lookahead && lookahead <= 'Z') ||
          ('a' <= lookahead && lookahead <= 'z')) ADVANCE(11);
      END_STATE();
    /* This is the state after '-'. "-5" becomes a data value, and "-." moves on to state 3. */
    case 1:
      if (lookahead == '.') ADVANCE(3);
      if (('0' <= lookahead && lookahead <= '9')) ADVANCE(10);
      END_STATE();
    case 2:
      if (('0' <= lookahead && lookahead <= '9')) ADVANCE(10);
      if (('A' <= lookahead && lookahead <= 'Z') ||
          lookahead == '_' ||
          ('a' <= lookahead && lookahead <= 'z')) ADVANCE(9);
      END_STATE();
    /* This is the state after "-.". Only a digit completes a token here, so "-.x" stops with no
       accept and the error covers "-.". */
    case 3:
      if (('0' <= lookahead && lookahead <= '9')) ADVANCE(10);
      END_STATE();
    case 4:
      ACCEPT_TOKEN(ts_builtin_sym_end);
      END_STATE();
    /* A comment accepts at its first character and then takes everything up to the newline. */
    case 5:
      ACCEPT_TOKEN(sym_comment_line);
      if (lookahead != 0 &&
          lookahead != '\n') ADVANCE(5);
      END_STATE();
    /* '+' accepts a continuation immediately, so a lone "+" is one. The digit test comes before
       the catch-all, so "+5 6" becomes a data value, while "+ 5" or "+x=1" continue in state 8 as
       a continuation. */
    case 6:
      ACCEPT_TOKEN(sym_continuation_line);
      if (lookahead == '.') ADVANCE(7);
      if (('0' <= lookahead && lookahead <= '9')) ADVANCE(10);
      if (lookahead != 0 &&
          lookahead != '\n') ADVANCE(8);
      END_STATE();
    /* This is the state after "+.", which is still a continuation; "+.5" turns into a data value
       and "+.x" stays a continuation. */
    case 7:
      ACCEPT_TOKEN(sym_continuation_line);
      if (('0' <= lookahead && lookahead <= '9')) ADVANCE(10);
      if (lookahead != 0 &&
          lookahead != '\n') ADVANCE(8);
      END_STATE();
    case 8:
      ACCEPT_TOKEN(sym_continuation_line);
      if (lookahead != 0 &&
          lookahead != '\n') ADVANCE(8);
      END_STATE();
    case 9:
      ACCEPT_TOKEN(sym_dot_directive_line);
      if (lookahead != 0 &&
          lookahead != '\n') ADVANCE(9);
      END_STATE();
    case 10:
      ACCEPT_TOKEN(sym_data_value_line);
      if (lookahead != 0 &&
          lookahead != '\n') ADVANCE(10);
      END_STATE();
    case 11:
      ACCEPT_TOKEN(sym_instance_line);
      if (lookahead != 0 &&
          lookahead != '\n') ADVANCE(11);
      END_STATE();
    /* Lex states outside 0 to 11 match nothing. */
    default:
      return false;
  }
}

/* Every parse state starts lexing at state 0, and with no external scanner this lexer alone
   decides every token. */
static const TSLexMode ts_lex_modes[STATE_COUNT] = {
  [0] = {.lex_state = 0},
  [1] = {.lex_state = 0},
  [2] = {.lex_state = 0},
  [3] = {.lex_state = 0},
  [4] = {.lex_state = 0},
};

/* Cells for terminals hold indexes into ts_parse_actions, and cells for nonterminals hold the goto
   state. State 0 is the error state, where every token recovers. State 1 is the start: the end
   symbol there reduces an empty source_file, and a line token shifts to state 2. */
static const uint16_t ts_parse_table[LARGE_STATE_COUNT][SYMBOL_COUNT] = {
  [0] = {
    [ts_builtin_sym_end] = ACTIONS(1),
    [sym_comment_line] = ACTIONS(1),
    [sym_continuation_line] = ACTIONS(1),
    [sym_dot_directive_line] = ACTIONS(1),
    [sym_data_value_line] = ACTIONS(1),
    [sym_instance_line] = ACTIONS(1),
  },
  [1] = {
    [sym_source_file] = STATE(4),
    [sym__line] = STATE(2),
    [aux_sym_source_file_repeat1] = STATE(2),
    [ts_builtin_sym_end] = ACTIONS(3),
    [sym_comment_line] = ACTIONS(5),
    [sym_continuation_line] = ACTIONS(7),
    [sym_dot_directive_line] = ACTIONS(5),
    [sym_data_value_line] = ACTIONS(5),
    [sym_instance_line] = ACTIONS(5),
  },
  [2] = {
    [sym__line] = STATE(3),
    [aux_sym_source_file_repeat1] = STATE(3),
    [ts_builtin_sym_end] = ACTIONS(9),
    [sym_comment_line] = ACTIONS(11),
    [sym_continuation_line] = ACTIONS(13),
    [sym_dot_directive_line] = ACTIONS(11),
    [sym_data_value_line] = ACTIONS(11),
    [sym_instance_line] = ACTIONS(11),
  },
  [3] = {
    [sym__line] = STATE(3),
    [aux_sym_source_file_repeat1] = STATE(3),
    [ts_builtin_sym_end] = ACTIONS(15),
    [sym_comment_line] = ACTIONS(17),
    [sym_continuation_line] = ACTIONS(20),
    [sym_dot_directive_line] = ACTIONS(17),
    [sym_data_value_line] = ACTIONS(17),
    [sym_instance_line] = ACTIONS(17),
  },
};

/* Each group reads: an action index, the number of symbols, then those symbols. State 4, reached
   after source_file, has one group: the end symbol accepts. */
static const uint16_t ts_small_parse_table[] = {
  [0] = 1,
    ACTIONS(23), 1,
      ts_builtin_sym_end,
};

/* SMALL_STATE(4) is state 4 minus LARGE_STATE_COUNT, which is 0, and its group starts at offset 0
   in the small table. */
static const uint32_t ts_small_parse_table_map[] = {
  [SMALL_STATE(4)] = 0,
};

/* Each run is a header that gives the count and the reusable flag, followed by that many actions.
   ACTIONS(n) points at a header, so after [17] with two actions the next header is at 17 + 1 + 2 =
   20. */
static const TSParseActionEntry ts_parse_actions[] = {
  [0] = {.entry = {.count = 0, .reusable = false}},
  [1] = {.entry = {.count = 1, .reusable = false}}, RECOVER(),
  [3] = {.entry = {.count = 1, .reusable = true}}, REDUCE(sym_source_file, 0),
  [5] = {.entry = {.count = 1, .reusable = true}}, SHIFT(2),
  [7] = {.entry = {.count = 1, .reusable = false}}, SHIFT(2),
  [9] = {.entry = {.count = 1, .reusable = true}}, REDUCE(sym_source_file, 1),
  [11] = {.entry = {.count = 1, .reusable = true}}, SHIFT(3),
  [13] = {.entry = {.count = 1, .reusable = false}}, SHIFT(3),
  [15] = {.entry = {.count = 1, .reusable = true}}, REDUCE(aux_sym_source_file_repeat1, 2),
  [17] = {.entry = {.count = 2, .reusable = true}}, REDUCE(aux_sym_source_file_repeat1, 2), SHIFT_REPEAT(3),
  [20] = {.entry = {.count = 2, .reusable = false}}, REDUCE(aux_sym_source_file_repeat1, 2), SHIFT_REPEAT(3),
  [23] = {.entry = {.count = 1, .reusable = true}},  ACCEPT_INPUT(),
};

#ifdef __cplusplus
extern "C" {
#endif
#ifdef _WIN32
/* On Windows, the keyword extern before the function below becomes a DLL export. */
#define extern __declspec(dllexport)
#endif

/* The record is a function-local static constant, so each call returns the same address. The
   library reads the record's tables and never writes them. */
extern const TSLanguage *tree_sitter_spice(void) {
  static const TSLanguage language = {
    .version = LANGUAGE_VERSION,
    .symbol_count = SYMBOL_COUNT,
    .alias_count = ALIAS_COUNT,
    .token_count = TOKEN_COUNT,
    .external_token_count = EXTERNAL_TOKEN_COUNT,
    .state_count = STATE_COUNT,
    .large_state_count = LARGE_STATE_COUNT,
    .production_id_count = PRODUCTION_ID_COUNT,
    .field_count = FIELD_COUNT,
    .max_alias_sequence_length = MAX_ALIAS_SEQUENCE_LENGTH,
    .parse_table = &ts_parse_table[0][0],
    .small_parse_table = ts_small_parse_table,
    .small_parse_table_map = ts_small_parse_table_map,
    .parse_actions = ts_parse_actions,
    .symbol_names = ts_symbol_names,
    .symbol_metadata = ts_symbol_metadata,
    .public_symbol_map = ts_symbol_map,
    .alias_map = ts_non_terminal_alias_map,
    .alias_sequences = &ts_alias_sequences[0][0],
    .lex_modes = ts_lex_modes,
    .lex_fn = ts_lex,
    .primary_state_ids = ts_primary_state_ids,
  };
  return &language;
}
#ifdef __cplusplus
}
#endif

#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif
