#pragma once
// IJetBackend over our own decoder (morvane_jetdecoder): the file is read into memory once and
// every table, row and long value is decoded from it. Needs nothing but the standard library.
//
// Where it answers otherwise than the libmdb backend, it follows the file format:
// - a row moved to another page is read where its overflow pointer stands (libmdb reads the
//   moved copy where it lies, so the rows of such a table come in another order);
// - a decimal column's precision and scale are the file's two bytes in that order; other
//   types have none (0, 0);
// - a long value whose chain loops or ends before its declared length is damage
//   (DamagedFile), not a shorter value;
// - a field outside its row fails NextRow for the whole row, not only that field.

#include <memory>

#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

[[nodiscard]] std::unique_ptr<IJetBackend> MakeDecoderBackend();

}  // namespace morvane::jetreader
