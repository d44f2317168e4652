/*
 * Loads the configuration record from the current directory and edits it through a menu, or offers
 * to create one with defaults when the read does not succeed. Each turn of the menu draws the
 * global Config, takes one key and hands it to run_command, which prompts and stores a single
 * value straight into Config. The disk is touched only by S and by creating the defaults, so Q, an
 * unknown key or the end of input leaves the file alone. Output is queued by the terminal module,
 * hence terminal::start comes before the first text and terminal::finish after the last.
 */
#include "editor/vnxcfg.h"

#include <cstdio>
#include <string>

#include "base/text.h"
#include "common/default_config.h"
#include "editor/config_file.h"
#include "editor/number_text.h"
#include "editor/terminal.h"

ConfigRecord Config;

namespace {

// PC colours of the dialogue.
constexpr int kLightGrey = 7;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

// Caps for edit_decimal, upward only: 40 typed for the total entries is stored as 15. kNoCap is
// the largest signed 16-bit value, so 40000 typed for another field becomes 32767.
constexpr long kMaxEntries = 15;
constexpr long kNoCap = 32767;

const char kWriteError[] = "Error: Cannot create VNXCFG.DAT";

std::string decimal(const LE16& field) { return std::to_string(field.get()); }

// Hexadecimal because edit_hex reads the same fields as hexadecimal: a stored ten shows as "a" and
// is typed as "a". A byte gives two digits at most.
std::string hexadecimal(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

std::string name_text(const char* field) {
  char text[14];
  field_text(field, 13, text);
  return text;
}

// The label goes through the CP437 conversion, but the value is sent byte for byte, just as
// read_word took a typed name from the input.
void show_item(const char* label, const std::string& value) {
  terminal::write_colour(kLightBlue, label);
  terminal::set_colour(kYellow);
  terminal::write_bytes(value);
}

void show_menu() {
  terminal::write_colour(kWhite, "\n\r\n\r VNX v1.00 Configuration.");
  // 0xC4 is the CP437 horizontal line; in a UTF-8 locale terminal::write turns each one into
  // U+2500.
  terminal::write_colour(kLightCyan,
                        "\n\r \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  show_item("\n\r A] Total Entrys Allowed  : ", decimal(Config.Entries));
  show_item("\n\r B] SysOp Pageing Length  : ", decimal(Config.PageLength));
  show_item("\n\r C] Exit VNX.. ANS/ASC/RIP: ", name_text(Config.ExitFile));
  show_item("\n\r D] Help File  ANS/ASC/RIP: ", name_text(Config.HelpFile));
  show_item("\n\r E] File Header Color     : ", decimal(Config.HeaderColour));
  show_item("\n\r 1] File Name Color       : ", decimal(Config.NameColour));
  show_item("\n\r 2] File Size Color       : ", decimal(Config.SizeColour));
  show_item("\n\r 3] File Desc. Color      : ", decimal(Config.DescColour));
  show_item("\n\r 4] File OFFLINE Color    : ", decimal(Config.OfflineColour));
  show_item("\n\r 5] Communications IRQ    : ", hexadecimal(Config.Irq));
  show_item("\n\r 6] Sysop Chat Text Color : ", hexadecimal(Config.SysopChatColour));
  show_item("\n\r 7] User Chat Text Color  : ", hexadecimal(Config.UserChatColour));
  terminal::write_colour(kLightBlue, "\n\r Q] Quit Without Saving");
  terminal::write_colour(kLightBlue, "\n\r S] Quit And Save Config");
  terminal::write_colour(kWhite, "\n\r\n\r Enter Command >:");
}

// Each editing step reads one value and stores it.  Text that is not a
// value of the asked form leaves the field as it was.  They return false
// when the input ends.

bool edit_decimal(LE16* field, long highest) {
  std::string word;
  if (!terminal::read_word(&word)) return false;
  long value;
  // True here means only that input goes on: the menu returns with the old value still in place.
  if (!parse_decimal(word, &value)) return true;
  // The cap comes before the range test, so too large a number is lowered while too small a one is
  // ignored: 99999 stores `highest`, -40000 stores nothing.
  if (value > highest) value = highest;
  if (value < -32768 || value > 32767) return true;  // no 16-bit value to store
  field->set(static_cast<int>(value));
  return true;
}

bool edit_hex(uint8_t* field) {
  std::string word;
  if (!terminal::read_word(&word)) return false;
  uint8_t value;
  // Parsed into a local first, so a refused word cannot disturb the field.
  if (parse_hex_low_byte(word, &value)) *field = value;
  return true;
}

bool edit_name(char* field, std::size_t width) {
  std::string word;
  if (!terminal::read_word(&word)) return false;
  // One byte of the field stays free of typed characters: a 13-byte field takes 12. The name ends
  // at the first blank, since read_word drops the rest of the line.
  if (word.size() > width - 1) {
    terminal::write_colour(kLightRed, "\n\r Name too long: 12 characters at most, not changed.");
    return true;
  }
  set_field_text(field, width, word.c_str());
  return true;
}

void prompt(const char* text) { terminal::write_colour(kLightGreen, text); }

// Runs the editing command `key` (a capital).  *known is false when `key`
// is not one; the result is false when the input ended.
bool run_command(int key, bool* known) {
  *known = true;
  switch (key) {
    case 'A':
      prompt("\n\n\r\r Enter New Total Entrys:");
      return edit_decimal(&Config.Entries, kMaxEntries);
    case 'B':
      prompt("\n\n\r\r Enter New Page Length:");
      return edit_decimal(&Config.PageLength, kNoCap);
    case 'C':
      prompt("\n\r\n\r Enter New Exit ANS/ASC/AVT/RIP (No Ext.):");
      return edit_name(Config.ExitFile, sizeof Config.ExitFile);
    case 'D':
      prompt("\n\r\n\r Enter New Help ANS/ASC/AVT/RIP (No Ext.):");
      return edit_name(Config.HelpFile, sizeof Config.HelpFile);
    case 'E':
      prompt("\n\n\r\r Filelist Header Color:");
      return edit_decimal(&Config.HeaderColour, kNoCap);
    case '1':
      prompt("\n\n\r\r Filelist Filename Color:");
      return edit_decimal(&Config.NameColour, kNoCap);
    case '2':
      prompt("\n\n\r\r Filelist FileSize Color:");
      return edit_decimal(&Config.SizeColour, kNoCap);
    case '3':
      // This one prompt keeps whatever colour is current.
      terminal::write("\n\n\r\r Filelist Desc. Color:");
      return edit_decimal(&Config.DescColour, kNoCap);
    case '4':
      prompt("\n\r\n\r Filelist OFFLINE/SIZE Color:");
      return edit_decimal(&Config.OfflineColour, kNoCap);
    case '5':
      prompt("\n\r\n\r Enter New COM IRQ :");
      return edit_hex(&Config.Irq);
    case '6':
      prompt("\n\r\n\r Enter New Sysop Chat Color (1-15):");
      return edit_hex(&Config.SysopChatColour);
    case '7':
      prompt("\n\r\n\r Enter New User Chat Color (1-15):");
      return edit_hex(&Config.UserChatColour);
    default:
      *known = false;
      return true;
  }
}

int menu_loop() {
  for (;;) {
    show_menu();
    int key;
    if (!terminal::read_key(&key)) return 0;
    // read_key can return bytes up to 0xFF; those above ASCII are kept out of the cast to char,
    // where they could turn negative.
    if (key >= 0 && key < 0x80) key = ascii_upper(static_cast<char>(key));
    if (key == 'Q') {
      terminal::write_colour(kLightGrey, "\n\r\n\r Exiting VNX Configuration, Not Saveing...\n\r");
      return 0;
    }
    if (key == 'S') return Write_Config() ? 0 : 1;
    bool known;
    if (!run_command(key, &known)) return 0;  // input ended: nothing saved
    if (!known) return 0;                     // not a command: nothing saved
  }
}

// Asks until it gets Enter, Y or N. Enter counts as yes, and needs no newline of its own because
// read_key has already queued one. The end of input counts as declining, with status 0.
int offer_defaults() {
  terminal::write("\n\nVNX. Configuration file does not exist!!!");
  for (;;) {
    terminal::write("\nCreate Default (Y/n):");
    int key;
    if (!terminal::read_key(&key)) return 0;
    if (key == '\r') return Create(kConfigFileName) ? 0 : 1;
    if (key == 'Y' || key == 'y') {
      if (!Create(kConfigFileName)) return 1;
      terminal::write("\n");
      return 0;
    }
    if (key == 'N' || key == 'n') {
      terminal::write("\nYou must create default before running door");
      return 0;
    }
  }
}

}  // namespace

int run_editor() {
  terminal::start();
  // A false result need not mean that the file is missing, which is why Create must refuse to
  // replace one that is there.
  int status = read_config_file(kConfigFileName, &Config) ? menu_loop() : offer_defaults();
  terminal::finish();
  return status;
}

bool Create(const char* file_name) {
  (void)file_name;
  set_config_defaults(&Config);
  if (write_config_file(kConfigFileName, Config, Replace::kNever).ok()) return true;
  terminal::write(kWriteError);
  return false;
}

bool Write_Config() {
  // Replacing is allowed here because the menu is reached only after an existing file was read.
  if (write_config_file(kConfigFileName, Config, Replace::kAllowed).ok()) return true;
  terminal::write(kWriteError);
  return false;
}
