// Whether a look at a name, or a read of it, goes through a symbolic link.
// The file traffic and the data tables refuse links, so a link laid in the
// door's directory cannot bring in a file from outside it; files the sysop
// lays in place (the configuration, the screens) may be links.

#ifndef VORNIX_BASE_LINKS_H_
#define VORNIX_BASE_LINKS_H_

enum class Links { kRefuse, kFollow };

#endif  // VORNIX_BASE_LINKS_H_
