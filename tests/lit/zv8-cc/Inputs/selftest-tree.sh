# Completes a test tree made by %fe-tree for the self test: the ZEP
# driver's installed stand-in, the device list and the documentation.  $1
# the installed version directory, $2 the tree's.
set -e
mkdir -p "$2/zep/bin" "$2/docs"
cp "$1/zep/bin/zep-gcc" "$2/zep/bin/zep-gcc"
cp "$1/bin/deviceSupport.xml" "$2/bin/deviceSupport.xml"
cp "$1"/docs/* "$2/docs/"
