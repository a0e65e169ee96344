// The demo database folder of the module.
#pragma once

#include <filesystem>

// Makes (or makes anew) in folder: the database file with the settings table "Setup" (price
// groups, number mode euro) and the article table "Artikelmain" of articles articles (0: the
// hand-made list only; more: generated variants of it, from a fixed seed), and
// "Glass.Setup/Zepta1.INI" with the article-group slots and default articles. The same
// arguments give the same bytes. Answers the number of articles.
int MakeDemoData(const std::filesystem::path& folder, int articles);
