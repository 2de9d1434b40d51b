// The user's department account of a printer (the account id and code texts of the private block).
#pragma once

#include "plat/basetypes.h"

// The account code of the record's bytes from the digit count on (a count byte and a u32) as
// text into the block's AccountCodeText, padded with zeros to the count; left as it was when
// the text would not fit 7 characters.
void MDL_FormatPaddedNumber(const BYTE* digitsAndCode, BYTE* block);
