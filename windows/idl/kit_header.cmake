# Makes a widl-generated header usable from the kit's one include folder: its
# includes of the other generated headers of this folder (<harkwave_x.h>)
# become includes beside it ("harkwave_x.h"), found with -I KIT/include alone
# when the host includes <harkwave/harkwave_interfaces.h>.
#   cmake -DFILE=harkwave_interfaces.h -P kit_header.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${FILE} text)
string(REGEX REPLACE "#include <(harkwave_[a-z]+[.]h)>" "#include \"\\1\"" text "${text}")
file(WRITE ${FILE} "${text}")
