#include "encoder_link/core/AnsiText.h"

std::size_t CompleteCharactersLength(const char* bytes, std::size_t size,
                                     const LeadByteTable& leadBytes) {
    // Walk forward from a known boundary: a trail byte can look like a lead
    // byte, so the end of the text alone cannot tell.
    std::size_t position = 0;
    while (position < size) {
        const unsigned char byte = static_cast<unsigned char>(bytes[position]);
        const std::size_t length = leadBytes[byte] ? 2 : 1;
        if (position + length > size) {
            break;
        }
        position += length;
    }
    return position;
}
