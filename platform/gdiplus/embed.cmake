# Writes the bytes of IN as a zero-terminated C array NAME into OUT.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "extern \"C\" const unsigned char ${NAME}[] = {${bytes}0x00};\n")
