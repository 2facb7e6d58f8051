#include "locator/distribution/signature/artifact_public_key.h"

namespace ornix {

// Placeholder for the real distribution key: a 2048-bit RSA key generated for
// this build whose private half was never kept. Replace it with the public key
// that the artifact signing service uses before artifacts are checked against it.
const std::string_view kArtifactPublicKeyPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAz1P5PLB8BEqdAg6g0H1P\n"
    "D8E/qVzy3hPqfLJSvohHpgI7XazQxNCOR5L1eYZfoE7WkQGbkPIyjmT6Y4FzrXpl\n"
    "bVK/V+2Ha3RDAYeg48EUaZErRDU+EfYZtSu+9Bx6HaREscsOO2KJU/biZESgbN+W\n"
    "vSa1H6KNXh1So0EendJJjDS9CjgHAnrVPYIzoYmGis8y1DamsPjvzQj38qZChTzp\n"
    "3Hch/6YEeBfl1B0dAtag+GKoEbm5MJY75dmwx6HLnA1tg67VCZeh4j4mdtv+Uu36\n"
    "wK2Tk/xfDnLb7BOR7F5E9L6ko/g61j5FS2WYyTcMDiuC6y44W4RSJPe5JIc89p62\n"
    "2QIDAQAB\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace ornix
