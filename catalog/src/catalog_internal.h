#pragma once
// Shared by the catalogue's builder and its readers.

#include "discsplit/catalog/catalog.h"

namespace discsplit {

// Sets each disc's counts from the roots and entries, adding a disc for each number they name
// that `catalog.discs` lacks and dropping disc 0; keeps the plan's figures of those it has.
void CountDiscs(Catalog& catalog);

}  // namespace discsplit
