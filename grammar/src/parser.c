/* Placeholder until the generated tables land. */
#include <stddef.h>
typedef struct TSLanguage TSLanguage;
const TSLanguage *tree_sitter_spice(void) { return NULL; }
