#ifndef TREE_SITTER_SPICE_H_
#define TREE_SITTER_SPICE_H_

typedef struct TSLanguage TSLanguage;

#ifdef __cplusplus
extern "C" {
#endif

/* The language record of the netlist line grammar. It is static and immutable: valid for the
 * whole run of the program, never to be freed, and usable by any number of parsers on any
 * threads at once. */
const TSLanguage* tree_sitter_spice(void);

#ifdef __cplusplus
}
#endif

#endif  // TREE_SITTER_SPICE_H_
