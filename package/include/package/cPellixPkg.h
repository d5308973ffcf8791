#pragma once

#include "package/cQPackage.h"

// The Pellix update package: magic "PPKG", table-of-contents root "PellixPackage".
class cPellixPkg : public cQPackage {
public:
    cPellixPkg();
};
