/* A Windows program that loads user32 and calls it once. */
#include <windows.h>

int main(void) { return CharNextA("ab") == NULL; }
