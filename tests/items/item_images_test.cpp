/*
 * Checks how an item's photo is picked, copied into the image folder, replaced, removed and
 * repaired after an interruption, using files in temporary folders. attach() stores a copy named
 * after the item's uuid and returns the relative path for the item's row; fileFor() turns such a
 * path back into a file only if it is that item's own. Replacing takes two steps when the
 * extension changes: attach the new file, then remove the others once the row names it. repair()
 * brings rows and folder back into agreement at a start. ItemPhotoDraft holds the user's choice
 * until the save.
 */
#include "items/item_errors.h"
#include "items/item_image_picker.h"
#include "items/item_image_store.h"
#include "items/item_photo_draft.h"
#include "items/items_dao.h"
#include "platform/fake_open_file_picker.h"
#include "shared/invalid_argument_error.h"
#include "shared/qt_printers.h"
#include "support/file_fault_hook.h"
#include "support/temp_app_folder.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "item_fixtures.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;

// The two differ only in their last group, so matching on a shorter prefix would mix up the files
// of both items.
const QString kUuid = u"0190f5a2-7c3e-7d41-9a6b-3c2d1e0f9a8b"_s;
const QString kOtherUuid = u"0190f5a2-7c3e-7d41-9a6b-000000000000"_s;

class ItemImages : public ::testing::Test
{
protected:
    // Declared before store, which is built from this folder's path.
    test::TempAppFolder app;
    QTemporaryDir picks;
    ItemImageStore store{app.path()};

    // The content is just the letter x, so these tests rely on attach() accepting a file whose
    // header yields no picture size. The QFile closes on return, which flushes the bytes before
    // the path is used.
    QString pickedFile(const QString &name, qint64 size = 100)
    {
        const QString path = picks.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
    // Hidden files too, so a leftover of a failed replacement shows.
    QStringList storedFiles() const
    {
        return QDir(store.imagesFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    // An accepted file really is attached, so a case that returns nothing leaves a photo in the
    // store. Exceptions of other types pass through and fail the test.
    std::optional<QString> refusalOf(const QString &path)
    {
        try {
            store.attach(kUuid, path);
            return std::nullopt;
        } catch (const ItemImageException &error) {
            return error.message();
        }
    }
};

TEST_F(ItemImages, APickedPhotoIsCopiedUnderTheItemsUuid)
{
    const QString relative = store.attach(kUuid, pickedFile(u"Photo.JPG"_s));
    // The extension is lowered on the way in: "Photo.JPG" is stored with ".jpg", the only spelling
    // fileFor() accepts later.
    EXPECT_EQ(relative, QStringLiteral("item_images/") + kUuid + QStringLiteral(".jpg"));
    EXPECT_EQ(store.fileFor(kUuid, relative), app.filePath(relative));
    EXPECT_TRUE(QFile::exists(app.filePath(relative)));
}

TEST_F(ItemImages, OnlyJpgAndPngUpToFiveMegabytes)
{
    // 5 * 1024 * 1024 is 5,242,880, and the limit is inclusive: exactly that size passes and one
    // byte more is refused. The file named "png" has no dot and so no extension, which is why it
    // is refused.
    const struct Case
    {
        const char *name;
        qint64 size;
        std::optional<QString> refusal;
    } cases[] = {
        {"a.webp", 10, u"Choose a JPG or PNG image."_s},
        {"a.gif", 10, u"Choose a JPG or PNG image."_s},
        {"png", 10, u"Choose a JPG or PNG image."_s},
        {"exact.png", 5'242'880, std::nullopt},
        {"big.png", 5'242'881, u"Image is too large \u2014 the limit is 5 MB."_s},
        {"b.jpeg", 10, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(pickedFile(QString::fromLatin1(c.name), c.size)), c.refusal);
    }
}

// A picture's pixels are read from its header: a small file can hold a picture far too big to
// decode for a thumbnail.
TEST_F(ItemImages, PicturesOfMoreThanFortyMegapixelsAreRefused)
{
    const auto picture = [&](const QString &name, int width, int height) {
        // One bit per pixel and a single colour keep even 64 million pixels small on disk. The
        // size check below makes sure that a refusal comes from the pixel count and not from the
        // byte limit.
        QImage image(width, height, QImage::Format_Mono);
        image.fill(0);
        const QString path = picks.filePath(name);
        EXPECT_TRUE(image.save(path));
        EXPECT_LT(QFileInfo(path).size(), ItemImageStore::kMaxImageBytes);
        return path;
    };
    // 8000 * 8000 is 64 million pixels and is refused; 8000 * 5000 is exactly 40 million, which is
    // still allowed.
    const QString huge = picture(u"huge.png"_s, 8000, 8000);
    const QString fits = picture(u"fits.png"_s, 8000, 5000);
    const QString refusal = u"Image is too large \u2014 the limit is 40 megapixels."_s;
    EXPECT_EQ(refusalOf(huge), refusal);
    EXPECT_EQ(refusalOf(fits), std::nullopt);
    // The draft applies the same limits when the file is picked, so the user hears of it before
    // saving.
    ItemPhotoDraft draft;
    EXPECT_EQ(draft.pick(huge), refusal);
    EXPECT_EQ(draft.pick(fits), std::nullopt);
}

TEST_F(ItemImages, ANewPhotoReplacesEveryEarlierFileOfTheItemOnly)
{
    store.attach(kOtherUuid, pickedFile(u"other.png"_s));
    const QString first = store.attach(kUuid, pickedFile(u"first.png"_s));
    // Another extension lands beside the photo the row still names, until the row moves on.
    const QString second = store.attach(kUuid, pickedFile(u"second.jpg"_s));
    // entryList sorts by name, so the other item's file comes first and ".jpg" precedes ".png".
    EXPECT_EQ(storedFiles(),
              (QStringList{kOtherUuid + u".png"_s, kUuid + u".jpg"_s, kUuid + u".png"_s}));
    store.removeOtherImages(kUuid, second);
    EXPECT_EQ(storedFiles(), (QStringList{kOtherUuid + u".png"_s, kUuid + u".jpg"_s}));
    // The same extension is replaced in one step; picking the stored photo again keeps it.
    EXPECT_EQ(store.attach(kUuid, pickedFile(u"third.jpg"_s, 300)), second);
    // The path is the same as before, so only the size shows that the 300-byte file replaced the
    // 100-byte one.
    EXPECT_EQ(QFileInfo(app.filePath(second)).size(), 300);
    // Source and destination are the same file here. Clearing the destination before copying would
    // destroy the only copy.
    const QString again = store.attach(kUuid, app.filePath(u"item_images/"_s + kUuid + u".jpg"_s));
    EXPECT_EQ(storedFiles(), (QStringList{kOtherUuid + u".png"_s, kUuid + u".jpg"_s}));
    EXPECT_EQ(QFileInfo(app.filePath(again)).size(), 300);
    EXPECT_NE(first, second);
    store.removeImages(kUuid);
    EXPECT_EQ(storedFiles(), QStringList{kOtherUuid + u".png"_s});
    ItemImageStore(app.filePath(u"elsewhere"_s)).removeImages(kUuid); // no folder: nothing to do
}

TEST_F(ItemImages, AFailedCopyOrMoveKeepsTheEarlierPhoto)
{
    store.attach(kUuid, pickedFile(u"first.png"_s));
    {
        // The fault lasts only as long as this block, so later file operations work again. The
        // pattern matches the picked file's name.
        test::FileFaultHook faults(test::FileFaultHook::matching(FileOp::Copy, u"second"_s));
        EXPECT_THROW(store.attach(kUuid, pickedFile(u"second.png"_s)), ItemImageException);
    }
    EXPECT_EQ(storedFiles(), QStringList{kUuid + u".png"_s});

    // Moving the copy into place fails: the photo the row names is untouched.
    {
        // A new photo is first copied under a hidden ".incoming-" name and then renamed into
        // place, so this fault strikes after the copy has succeeded.
        test::FileFaultHook faults(
            test::FileFaultHook::matching(FileOp::Rename, u"\\.incoming-"_s));
        EXPECT_THROW(store.attach(kUuid, pickedFile(u"third.png"_s, 300)), ItemImageException);
        // Proves that the rename was reached and failed, so the exception did not come from some
        // earlier step.
        EXPECT_EQ(faults.failures(), 1);
    }
    // The listing includes hidden files, so this also shows that the failed attempt cleaned up its
    // ".incoming-" copy.
    EXPECT_EQ(storedFiles(), QStringList{kUuid + u".png"_s});
    // 100 bytes is the first photo; 300 would mean the third had overwritten it.
    EXPECT_EQ(QFileInfo(store.imagesFolder() + u"/"_s + kUuid + u".png"_s).size(), 100);
}

// What a kill in the middle of a replace or a removal leaves, and what the next start makes
// of it: the row's photo is never lost while a whole one of the item lies beside it.
TEST(ItemPhotoRepair, AStartMendsWhatAKilledReplaceLeft)
{
    test::TestDatabase t;
    const ItemImageStore store(t.folder().path());
    // The helpers below write straight into the folder without attach(), so it has to exist first.
    QDir().mkpath(store.imagesFolder());
    // Unlike the filler bytes used elsewhere, this is a picture that can be decoded, because
    // repair() tells whole pictures from broken files.
    const auto picture = [&](const QString &name) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(store.imagesFolder() + u"/"_s + name,
                               name.endsWith(u"png"_s) ? "PNG" : "JPG"));
    };
    const auto garbage = [&](const QString &name) {
        QFile file(store.imagesFolder() + u"/"_s + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cut short");
    };
    // Each case pairs the extension the row names with the files left in the folder, then gives
    // the expected state of both after the repair.
    struct Case
    {
        const char *what;
        std::optional<QString> storedExtension; // none: the row has no photo
        std::function<void(const QString &uuid)> leave;
        std::optional<QString> repairedExtension;
        QStringList filesAfter; // by suffix after the uuid
    };
    // A whole picture that the row names wins, and the item's other files go. If it is missing, a
    // whole picture under another extension or a ".previous-" name takes its place, and the row
    // follows. With nothing whole to use, the row keeps its path and the broken ".jpg" stays,
    // while the ".incoming-" copy is still removed. A row without a photo loses its leftover
    // files.
    const Case cases[] = {
        {"killed after the new file, before the row moved",
         u"png"_s,
         [&](const QString &u) {
             // The first u is the uuid parameter; the one touching the quotes is the prefix of a
             // UTF-16 literal.
             picture(u + u".png"_s);
             picture(u + u".jpg"_s);
             garbage(u".incoming-"_s + u + u".jpg"_s);
         },
         u"png"_s,
         {u".png"_s}},
        {"the row's file went first (an earlier version's order)",
         u"png"_s,
         [&](const QString &u) { picture(u + u".jpg"_s); },
         u"jpg"_s,
         {u".jpg"_s}},
        {"the old photo was set aside",
         u"png"_s,
         [&](const QString &u) {
             // The set-aside picture has the row's own extension, so it goes back under its old
             // name and the row need not change.
             picture(u".previous-"_s + u + u".png"_s);
             garbage(u".incoming-"_s + u + u".jpg"_s);
         },
         u"png"_s,
         {u".png"_s}},
        {"only an unfinished copy or a file that is no picture",
         u"png"_s,
         [&](const QString &u) {
             garbage(u".incoming-"_s + u + u".png"_s);
             garbage(u + u".jpg"_s);
         },
         u"png"_s,
         {u".jpg"_s}},
        {"killed after the row let go of its photo",
         std::nullopt,
         [&](const QString &u) { picture(u + u".png"_s); },
         std::nullopt,
         {}},
    };
    std::vector<Item> items;
    int n = 0;
    for (const Case &c : cases) {
        const Item item = t.run([&](Connection &conn) {
            Item made = test::addItem(conn, u"Photo item %1"_s.arg(++n));
            // The path is written directly to the row, so row and folder can be made to disagree.
            if (c.storedExtension) {
                ItemsCompanion change;
                change.imagePath = std::optional<QString>(u"item_images/"_s + made.uuid + u"."_s +
                                                          *c.storedExtension);
                ItemsDao(conn).updateItem(made.id, change);
            }
            return made;
        });
        // The files are laid down only now because their names need the uuid that creating the
        // item produced.
        c.leave(item.uuid);
        items.push_back(item);
    }
    // A purged item keeps its photo; its unfinished copy goes.
    const QString purged = u"0190f5a2-7c3e-7d41-9a6b-0000000000ff"_s;
    picture(purged + u".png"_s);
    garbage(u".incoming-"_s + purged + u".png"_s);

    // A single run handles all the cases at once, so it also shows that mending one item leaves
    // the files of the others alone.
    t.run([&](Connection &conn) { store.repair(conn); });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const Item after =
            t.run([&](Connection &conn) { return *ItemsDao(conn).getByIdAnyState(items[i].id); });
        const std::optional<QString> expected =
            c.repairedExtension
                ? std::optional(u"item_images/"_s + items[i].uuid + u"."_s + *c.repairedExtension)
                : std::nullopt;
        EXPECT_EQ(after.imagePath, expected);
        QStringList left;
        for (const QString &name :
             QDir(store.imagesFolder()).entryList(QDir::Files | QDir::Hidden)) {
            // Cuts the 36 characters of the uuid out of the name. A hidden name keeps its first 10
            // characters, the length of both ".incoming-" and ".previous-", so a leftover copy
            // would be listed as ".incoming-.jpg" and fail the comparison.
            if (name.contains(items[i].uuid))
                left << name.mid(name.indexOf(items[i].uuid) + 36)
                            .prepend(name.startsWith(u"."_s) ? name.left(10) : QString());
        }
        EXPECT_EQ(left, c.filesAfter);
    }
    EXPECT_TRUE(QFile::exists(store.imagesFolder() + u"/"_s + purged + u".png"_s));
    EXPECT_FALSE(QFile::exists(store.imagesFolder() + u"/.incoming-"_s + purged + u".png"_s));
}

// A uuid or image_path synced from another device used to be joined into a path unchecked.
TEST_F(ItemImages, OnlyTheItemsOwnFileInsideTheFolderIsEverUsed)
{
    const QString own = store.attach(kUuid, pickedFile(u"p.png"_s));
    // A real file outside the folder, so the "../secret.png" cases are refused for where they lead
    // and not because nothing is there.
    QFile::copy(app.filePath(own), app.filePath(u"secret.png"_s));
    // Only the exact relative form is accepted. Another item's file, an upper-case extension or
    // uuid, and even the absolute path of the right photo are all turned down.
    const struct Case
    {
        QString uuid;
        std::optional<QString> path;
    } refused[] = {
        {kUuid, std::nullopt},
        {kUuid, u"../secret.png"_s},
        {kUuid, u"item_images/../secret.png"_s},
        {kUuid, u"item_images/"_s + kOtherUuid + u".png"_s},
        {kUuid, u"item_images/"_s + kUuid + u".gif"_s},
        {kUuid, u"item_images/"_s + kUuid + u".PNG"_s},
        {kUuid, app.filePath(own)},
        {kUuid.toUpper(), u"item_images/"_s + kUuid.toUpper() + u".png"_s},
        {u"../x"_s, u"item_images/../x.png"_s},
        {QString(), u"item_images/.png"_s},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(QString(c.uuid + u" "_s + c.path.value_or(u"<none>"_s)).toStdString());
        EXPECT_EQ(store.fileFor(c.uuid, c.path), std::nullopt);
    }
    EXPECT_EQ(store.fileFor(kUuid, own), app.filePath(own));

    // A malformed uuid raises its own kind of error on attach, whereas removeImages() below passes
    // over one without throwing.
    EXPECT_THROW(store.attach(u"../../x"_s, pickedFile(u"q.png"_s)), InvalidArgumentError);
    QFile::copy(app.filePath(own), app.filePath(u"item_images/a.png"_s));
    // "a" is not a uuid, so nothing is deleted even though a.png would fit the naming pattern.
    store.removeImages(u"a"_s);
    EXPECT_TRUE(QFile::exists(app.filePath(u"item_images/a.png"_s)));
}

TEST_F(ItemImages, ALinkThatLeadsOutOfTheFolderIsNoPhoto)
{
    const QString outside = app.filePath(u"tarsin.sqlite"_s);
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(outside).open(QIODevice::WriteOnly);
    QDir().mkpath(store.imagesFolder());
    const QString relative = u"item_images/"_s + kUuid + u".png"_s;
    // The link's own name is exactly what fileFor() expects, so it can be refused only by looking
    // at where it leads.
    ASSERT_TRUE(QFile::link(outside, app.filePath(relative)));
    EXPECT_EQ(store.fileFor(kUuid, relative), std::nullopt);
}

TEST_F(ItemImages, TheDraftHoldsThePhotoUntilTheSave)
{
    ItemPhotoDraft draft;
    // No such file exists. The draft merely hands the stored value back while nothing has been
    // chosen.
    const std::optional<QString> stored = u"stored.png"_s;
    EXPECT_EQ(draft.shownPhoto(stored), stored);
    EXPECT_EQ(draft.saveStep(), ItemPhotoDraft::SaveStep::keep);

    EXPECT_EQ(draft.pick(pickedFile(u"x.gif"_s)), u"Choose a JPG or PNG image."_s);
    EXPECT_EQ(draft.pick(pickedFile(u"huge.png"_s, 5'242'881)),
              u"Image is too large \u2014 the limit is 5 MB."_s);
    // Neither refused pick changed the draft, so the stored photo is still shown.
    EXPECT_EQ(draft.shownPhoto(stored), stored);

    draft.remove();
    EXPECT_EQ(draft.shownPhoto(stored), std::nullopt);
    EXPECT_EQ(draft.saveStep(), ItemPhotoDraft::SaveStep::remove);

    const QString picked = pickedFile(u"new.png"_s);
    EXPECT_EQ(draft.pick(picked), std::nullopt);
    EXPECT_EQ(draft.shownPhoto(stored), picked);
    EXPECT_EQ(draft.saveStep(), ItemPhotoDraft::SaveStep::attach);
    // Removing also drops the photo just picked, so a save after this must not attach it.
    draft.remove();
    EXPECT_EQ(draft.shownPhoto(std::nullopt), std::nullopt);
    // The step stays remove even though the row has no photo: saveStep() takes no stored value and
    // reports only what the user chose.
    EXPECT_EQ(draft.saveStep(), ItemPhotoDraft::SaveStep::remove);
}

TEST(ItemImagePickerTest, OffersImagesOnly)
{
    FakeOpenFilePicker files(u"/tmp/p.png"_s);
    ItemImagePicker picker(files);
    EXPECT_EQ(QCoro::waitFor(picker.pickImage()), u"/tmp/p.png"_s);
    // A single group means that the dialog is offered no wider choice of file types beside the
    // images.
    ASSERT_EQ(files.shownTypes().size(), 1);
    EXPECT_EQ(files.shownTypes().front(),
              (FileTypeGroup{u"Images"_s, {u"jpg"_s, u"jpeg"_s, u"png"_s}}));
    // No answer stands for a cancelled dialog, which must come back as no path and not as an empty
    // one.
    files.setAnswer(std::nullopt);
    EXPECT_EQ(QCoro::waitFor(picker.pickImage()), std::nullopt);
}

} // namespace
} // namespace tarsin
