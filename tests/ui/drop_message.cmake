# Copies the catalogue source IN to OUT without the message whose id is ID.
file(READ ${IN} text)
string(REGEX REPLACE "[ \t]*<message id=\"${ID}\">[^<]*<source>[^<]*</source>[^<]*<translation>[^<]*</translation>[^<]*</message>\n" "" text "${text}")
file(WRITE ${OUT} "${text}")
