/**
 * @file Line grammar for SPICE netlists
 *
 * Every physical line is a single token of one of five kinds; there is no
 * structure inside a line. The statement parser and the formatter look inside
 * lines themselves, so the grammar only has to classify them and to mark the
 * characters that start no line kind as errors.
 *
 * Each token is a prefix that decides the kind, then the rest of the line up
 * to (not including) the next "\n" or NUL. A "\r" before the "\n" therefore
 * belongs to the token.
 */

// The rest of a line. The generated lexer also stops at NUL, which it uses as
// its end-of-input marker.
const REST_OF_LINE = /[^\n]*/;

module.exports = grammar({
  name: 'spice',

  // Only ASCII blanks and line breaks are skipped before a line's token;
  // any other character at the start of a line is an error.
  extras: _ => [/[\t\n\v\f\r ]/],

  rules: {
    source_file: $ => repeat($._line),

    _line: $ => choice(
      $.comment_line,
      $.continuation_line,
      $.dot_directive_line,
      $.data_value_line,
      $.instance_line,
    ),

    comment_line: _ => token(seq(/[*$;]/, REST_OF_LINE)),

    continuation_line: _ => token(seq('+', REST_OF_LINE)),

    dot_directive_line: _ => token(seq('.', /[A-Za-z_][0-9A-Za-z_]*/, REST_OF_LINE)),

    // "+5 6" and "+.5" are data rows, not continuations: this token wins the
    // tie with continuation_line.
    data_value_line: _ => token(prec(1, seq(
      optional(/[+-]/),
      choice(/[0-9]+(\.[0-9]*)?/, /\.[0-9]+/),
      optional(/[eE][+-]?[0-9]+/),
      optional(choice('meg', 'mil', 'm', /[FGKMNPTUfgknptu]/)),
      REST_OF_LINE,
    ))),

    instance_line: _ => token(seq(/[A-Za-z]/, /[A-Za-z0-9#$\-.:<>\[\]_]*/, REST_OF_LINE)),
  },
});
