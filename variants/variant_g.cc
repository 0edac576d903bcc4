// variant_g.cc - constants of zapta8k-g (ZMODEM with 8 KiB blocks).
#include "variants/variant.h"

const Variant kVariantG = {
    "Zapta8K-G Transfer Protocol for OPUS",
    "EZapta",
    EngineProtocol::Zmodem8k,
    "zapta8k-g",
};
