// The help screens' operations.  Each shows its screen in the caller's
// form (colour for ANSI and RIP callers, plain otherwise, in the colour in
// force), sends the closing line, waits for one key and returns.  Help
// (door/vornix.h) runs the fourteen main topics, File_Help the last two.

#ifndef VORNIX_DOOR_HELP_HELP_H_
#define VORNIX_DOOR_HELP_HELP_H_

#include "door/help/screens.h"

// Shows one screen and waits for a key.  "%s" in its lines shows the
// system name the toolkit read from the drop file.
void show_help_screen(HelpTopic topic);

void LDBHELP();
void EDITHELP();
void RDHELP();
void REQUESTHELP();
void FILEHELP();
void GOBBSHELP();
void TOGGLEHELP();
void YLHELP();
void SEARCHHELP();
void VIEWHELP();
void PAGEHELP();
void DISCONNECTHELP();
void CREATEHELP();
void INFOHELP();
void ULHELP();
void CHKHELP();

#endif  // VORNIX_DOOR_HELP_HELP_H_
