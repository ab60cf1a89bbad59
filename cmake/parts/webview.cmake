# Web pages: litehtml lays out HTML and CSS for the kit's web view; drawing and loading are ours.
find_package(litehtml CONFIG REQUIRED)
target_link_libraries(kit PUBLIC litehtml)
