-Dname=a\ b
'single quoted' "it's"

back\\slash\ttab
last	word
