// Taking in dropped files and folders.
#include <QFile>

#include "tests/window/WindowTest.h"
#include "search/FileList.h"
#include "search/FindTools.h"

using DropTest = WindowTest;

TEST_F(DropTest, FilesAndFoldersAreListedInTheOrderDropped) {
  const std::string file = Write("f.txt", "x");
  Write("d/1.txt", "x");
  Write("d/sub/2.txt", "x");
  Write("d/.hidden/3.txt", "x");
  const std::string notUtf8 = Write("\xff\xfe.txt", "x");  // a name that is not UTF-8
  const std::string folder = PathOf("d");

  Drop({file, PathOf("gone.txt"), folder, notUtf8});

  FileList expandedFolder;
  TFindTools().FindAllFiles(folder, expandedFolder);
  std::vector<std::string> expected{file};
  std::string path;
  for (std::size_t i = 0; expandedFolder.At(i, path); ++i) expected.push_back(path);
  expected.push_back(notUtf8);
  EXPECT_EQ(expandedFolder.Count(), 2u);  // the dot folder is left out
  EXPECT_EQ(ListA(), expected);
  EXPECT_EQ(form->LISTA->model()->rowCount(), 4);
  EXPECT_EQ(form->LISTAItems()->index(0).data().toString(), QFile::decodeName(file.c_str()));
}

TEST_F(DropTest, DroppingTheSameFolderTwiceListsItsFilesTwice) {
  Write("d/1.txt", "x");
  Drop({PathOf("d"), PathOf("d/")});
  EXPECT_EQ(ListA(), (std::vector<std::string>{PathOf("d/1.txt"), PathOf("d/1.txt")}));
}

TEST_F(DropTest, ClosingTheWindowEndsTheWalkOfADrop) {
  for (int i = 0; i < 20; ++i) Write("d/" + std::to_string(i) + "/f", "x");
  // The close arrives while the drop is being walked: the walk ends there and lists nothing
  // more; a later drop, once the window is shown again, is walked whole.
  QMetaObject::invokeMethod(form.get(), "close", Qt::QueuedConnection);
  Drop({PathOf("d")});
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ListA(), std::vector<std::string>{});
  form->show();
  Drop({PathOf("d")});
  EXPECT_EQ(ListA().size(), 20u);
}
