// Avatar packs: a user's 50×50 custom face written as a PNG picture into the password-protected
// archive CustomFace\Cus<user ID>.dat, which the sprite engine's avatar loader reads.
#pragma once

#include <afx.h>

class PackReader {
 public:
  // Creates (or replaces) archivePath with the one entry entryName holding sourceFile, deflated
  // and protected with password.
  static bool AddFileToZip(const char* archivePath, const char* entryName, const char* sourceFile,
                           const char* password);
  // pixels: 50 rows of 50 values 0x00RRGGBB, row 0 at the top. The CustomFace folder of the
  // current directory must exist.
  static bool AddCustomFaceFileToZip(DWORD userID, DWORD pixels[2500]);
  // Whether CustomFace\CusFace.dat holds an entry named exactly entryName.
  static bool FindFileInZip(const char* entryName);
};
