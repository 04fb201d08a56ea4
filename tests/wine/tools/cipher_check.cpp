// The Windows build of the cipher check: the same program over the system's CryptoAPI provider.
#include "../../tools/cipher_check.cpp"
