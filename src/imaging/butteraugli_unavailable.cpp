// Stands in when the libjxl found at build time has no butteraugli interface (it left libjxl
// after the 0.8 series), so that everything else still builds and says plainly what is missing.
#include "imaging/butteraugli.h"

namespace pelora {

bool ButteraugliAvailable() {
  return false;
}

double ButteraugliDistance(const TBitmap&, const TBitmap&) {
  throw EButteraugliError(
      "butteraugli: this build has no libjxl with the butteraugli interface (libjxl 0.7 or 0.8)");
}

}  // namespace pelora
