// placeholder until the drop-file module lands
#include "toolkit/dropfile.h"
bool parse_drop_file(DropKind, const std::string&, int, DropInfo*, std::string* e) { *e = "x"; return false; }
bool read_drop_file(const std::string&, DropInfo*, std::string* e) { *e = "no drop file"; return false; }
std::string drop_caller_name(const DropInfo& i, bool) { return i.alias; }
