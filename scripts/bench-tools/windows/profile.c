/* The settings phase's profile calls alone: four reads, twelve writes and
   the flush. Usage: profile.exe [FILE.ini] */
#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv) {
  char value[4096], key[16];
  const char *ini = argc > 1 ? argv[1] : ".\\profile.ini";
  GetPrivateProfileStringA("href", "Extention", "", value, sizeof value, ini);
  GetPrivateProfileStringA("href", "Template", "", value, sizeof value, ini);
  GetPrivateProfileStringA("img", "Extention", "", value, sizeof value, ini);
  GetPrivateProfileStringA("img", "Template", "", value, sizeof value, ini);
  for (int i = 0; i < 12; ++i) {
    snprintf(key, sizeof key, "k%d", i);
    WritePrivateProfileStringA(i < 4 ? "href" : "tag_help", key, "v", ini);
  }
  WritePrivateProfileStringA(NULL, NULL, NULL, ini);
  return 0;
}
