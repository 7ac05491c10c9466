#pragma once
// The option table of the status dumpers. Its entries are globals so that a scan can
// read whether option x was given.

#include <argtable2.h>

extern struct arg_lit* withExitCodeWhenEmpty; // -x, --with-exitcode-when-empty
extern struct arg_lit* version;               // --version
extern struct arg_lit* revision;              // --revision
extern struct arg_lit* help;                  // -h, --help
extern struct arg_end* end;                   // room for 20 errors
