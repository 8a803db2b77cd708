#pragma once
// The tests' look at the encoder link's standard handles for the encoder and
// at how it holds a paused encoder, which the product never hands out.

#include "encoder_link/EncoderLink.h"

#include <windows.h>

using modTolvaneDrop::EncoderLink;

struct EncoderLinkAccess {
    // The NUL device as the encoder's standard input and error.
    static HANDLE NulInput(const EncoderLink& link) { return link.process_.nulInput_.get(); }
    static HANDLE NulError(const EncoderLink& link) { return link.process_.nulError_.get(); }
    // How the encoder is held now: None while it is not paused.
    static PauseWay PauseWayTaken(const EncoderLink& link) { return link.pause_.Way(); }
};
