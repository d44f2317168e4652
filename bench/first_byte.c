/* The least a door can do: one byte to the caller on descriptor 3, then
   exit.  Linked statically; the start-up benchmark's yardstick. */
#include <unistd.h>

int main(void) {
  (void)write(3, "\f", 1);
  return 0;
}
