/* été € – café */
const unsigned char wood[] = {
  0x8b, 0x5a, 0x2b
};
