#include <iostream>
#include <string>
#include <vector>

#include "Converter.h"

int main(int argc, char** argv) {
  // Standard input may carry a large source: let the streams buffer on their own.
  std::ios::sync_with_stdio(false);
  return quorvel::RunConverter(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
