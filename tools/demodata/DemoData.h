// The demo database folder of the module.
#pragma once

#include <filesystem>

// The demo document: its id (the name of its calculation file) and its customer's id.
constexpr int DemoCPID = 4711;
constexpr int DemoAdressID = 1001;

// Makes (or makes anew) in folder: the database file with the settings table "Setup" (price
// groups, number mode euro) and the article table "Artikelmain" of articles articles (0: the
// hand-made list only; more: generated variants of it, from a fixed seed),
// "Glass.Setup/Zepta1.INI" with the article-group slots, default articles and one further
// cost by weight, and the demo document's calculation file
// "GLASERCALCMODULEFILES/4711.CALC" with two priced pages. The same arguments give the
// same bytes (the file's date records aside). Answers the number of articles.
int MakeDemoData(const std::filesystem::path& folder, int articles);
