// vnxcfg: the configuration editor.  Command-line arguments are ignored.

#include "editor/vnxcfg.h"

int main() { return run_editor(); }
