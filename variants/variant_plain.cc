// variant_plain.cc - constants of zapta8k (YMODEM batch with 1 KiB blocks).
#include "variants/variant.h"

const Variant kVariantPlain = {
    "Zapta8K Transfer Protocol for OPUS",
    "DZapta",
    EngineProtocol::Ymodem1k,
    "zapta8k",
};
