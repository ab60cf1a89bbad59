// The song picker: its title and source chooser, choosing for good, songs the list already
// holds, the result across both sources, and going to the background.
#include <gtest/gtest.h>

#include "kit/core/Application.h"
#include "kit/ui/Image.h"
#include "UserListsFixture.h"

using namespace kit;

// Opens the picker for a named list, taps rows under its two sources (0 the local songs, 1 the
// downloads) and checks what the recorder was handed at the end. Each test first launches the app
// with finished downloads, since both sources show them. Choices live across a change of source
// and are reported together when the picker finishes; leaving by the background reports nothing.
// The last test checks who is told of the result when the main screen or the application opens the
// picker.
class PickerTest : public UserListsTest {};

TEST_F(PickerTest, TitleAndTheSourceChooserOfTwoNames) {
    launchWithDownloads();
    auto page = openPicker("跑步");
    EXPECT_EQ(page->titleLbl()->text(), "将歌曲添加到“跑步”");
    // The numbers hang together: the table starts at 42 and is 706 high, which ends at the view's
    // 748, and the right button ends at 918 + 92 = 1010, 14 short of the edge. In portrait below,
    // 662 + 92 = 754 keeps the same 14 from 768.
    EXPECT_EQ(page->view()->frame(), (Rect{0, 0, 1024, 748}));
    EXPECT_EQ(page->contentTable()->frame(), (Rect{0, 42, 1024, 706}));
    EXPECT_EQ(page->rightButtonView()->frame(), (Rect{918, 3, 92, 35}));
    EXPECT_EQ(rowNames().size(), library().size()) << "the local songs first: device songs and downloads";
    ASSERT_TRUE(driver.tap("dcLirvoPickerTableControllerleftButtonView"));
    driver.advance(1);
    auto pop = page->popController();
    ASSERT_TRUE(pop && pop->isPopoverVisible());
    EXPECT_EQ(pop->popoverContentSize(), (Size{200, 100}));
    auto list = std::dynamic_pointer_cast<PopTableController>(pop->contentViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->nameArray(), (std::vector<std::string>{"本地歌曲", "下载歌曲"}));
    EXPECT_EQ(list->view()->frame().size, (Size{200, 100}));
    EXPECT_EQ(pop->popoverArrowDirection(), popoverArrow::Up) << "below the button, pointing at it";
    // A touch outside the box closes it and changes nothing.
    driver.tapAt({600, 500});
    driver.advance(1);
    EXPECT_FALSE(pop->isPopoverVisible());
    EXPECT_EQ(page->currSourceListType(), 0);
    chooseSource(1);
    EXPECT_FALSE(page->popController()->isPopoverVisible());
    // "Fetched One" appears twice because it was downloaded in two qualities, and each copy has
    // its own row.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Fetched One", "Fetched Two", "Fetched One"}))
        << "the finished downloads in the manager's order";
    driver.turn(orientation::Portrait);
    EXPECT_EQ(page->contentTable()->frame(), (Rect{0, 42, 768, 962}));
    EXPECT_EQ(page->rightButtonView()->frame(), (Rect{662, 3, 92, 35}));
}

TEST_F(PickerTest, ATapChoosesForGoodAndTheResultTakesTheShownSourceFirstEachSongOnce) {
    launchWithDownloads();
    openPicker("跑步");
    const int apple = rowOf("Apple");
    // A missing row would give a negative index, which the cast to size_t below would turn into a
    // huge one, so the test stops here instead.
    ASSERT_GE(apple, 0);
    tapRow(apple);
    tapRow(apple);
    EXPECT_TRUE(pickerPage()->songArray()[size_t(apple)]->isSelected()) << "a second tap keeps the choice";
    EXPECT_EQ(pickerCell(apple)->cellView()->iconImage(), Image::named("button_add_had.png"));
    // The same download is chosen here under the local songs and again under the downloads, to see
    // that the result holds it once.
    const int fetchedTwoHere = rowOf("Fetched Two");
    ASSERT_GE(fetchedTwoHere, 0);
    tapRow(fetchedTwoHere);
    chooseSource(1);
    tapRow(rowOf("Fetched One", 1));
    tapRow(rowOf("Fetched Two"));
    // Back to the local songs and again to the downloads: the choices come back marked.
    chooseSource(0);
    EXPECT_TRUE(pickerPage()->songArray()[size_t(rowOf("Apple"))]->isSelected());
    EXPECT_FALSE(pickerPage()->songArray()[size_t(rowOf("宝贝"))]->isSelected());
    chooseSource(1);
    EXPECT_TRUE(pickerPage()->songArray()[size_t(rowOf("Fetched One", 1))]->isSelected());
    EXPECT_EQ(pickerCell(rowOf("Fetched Two"))->cellView()->iconImage(), Image::named("button_add_had.png"));
    // Finished while the downloads are shown, so they lead the result even though Apple was tapped
    // first.
    finish();
    EXPECT_EQ(shownPicker(), nullptr) << "the picker went away";
    ASSERT_EQ(recorder->results.size(), 1u);
    EXPECT_EQ(recorder->keys[0], "跑步");
    // The quality is compared along with the name, since the name alone could not tell which copy
    // of "Fetched One" was returned.
    std::vector<std::pair<std::string, int32_t>> got;
    for (const auto& s : recorder->results[0]) got.emplace_back(s->songName().value_or(""), s->qualityType());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{{"Fetched One", 1}, {"Fetched Two", 0}, {"Apple", 0}}))
        << "the downloads shown, then the local song; the download chosen under both comes once";
    EXPECT_EQ(recorder->results[0][2], song("Apple")) << "a device song is handed on as the library's own item";
}

TEST_F(PickerTest, SongsAlreadyInTheListShowChosenAndAreNeverReturned) {
    launchWithDownloads();
    openPicker("跑步", {song("Cloud"), song("Fetched One")});
    const int cloud = rowOf("Cloud");
    EXPECT_TRUE(pickerPage()->songArray()[size_t(cloud)]->isDefaultSelected());
    EXPECT_FALSE(pickerPage()->songArray()[size_t(rowOf("Apple"))]->isDefaultSelected());
    EXPECT_EQ(pickerCell(cloud)->cellView()->iconImage(), Image::named("button_add_had.png"));
    EXPECT_EQ(pickerCell(rowOf("Apple"))->cellView()->iconImage(), Image::named("button_add.png"));
    // Taps on a song the list already holds, here and under the downloads, must not turn it into a
    // new choice.
    tapRow(cloud);
    chooseSource(1);
    for (int32_t quality : {0, 1})
        EXPECT_TRUE(pickerPage()->songArray()[size_t(rowOf("Fetched One", quality))]->isDefaultSelected())
            << "every downloaded copy of a song in the list, quality " << quality;
    EXPECT_FALSE(pickerPage()->songArray()[size_t(rowOf("Fetched Two"))]->isDefaultSelected());
    tapRow(rowOf("Fetched One", 1));
    finish();
    ASSERT_EQ(recorder->results.size(), 1u);
    EXPECT_TRUE(recorder->results[0].empty()) << "no choice reports an empty array";
}

TEST_F(PickerTest, EnteringTheBackgroundClosesTheChooserAndThePicker) {
    launchWithDownloads();
    auto page = openPicker("跑步");
    ASSERT_TRUE(driver.tap("dcLirvoPickerTableControllerleftButtonView"));
    driver.advance(1);
    // Held by the test, as the page is, so that both can still be asked after the picker has gone
    // and the page has dropped its chooser.
    auto pop = page->popController();
    ASSERT_TRUE(pop && pop->isPopoverVisible());
    auto& application = Application::shared();
    application.resignActive();
    application.enterBackground();
    driver.advance(1);
    EXPECT_FALSE(pop->isPopoverVisible());
    EXPECT_EQ(page->popController(), nullptr) << "the chooser is let go";
    EXPECT_EQ(rootStack()->presentedViewController(), nullptr);
    // Unlike finishing without a choice, which reports an empty array, going to the background
    // makes no report at all.
    EXPECT_TRUE(recorder->results.empty());
    // The chooser's window must stop taking touches, or it could keep them from the screen below.
    EXPECT_EQ(pop->popoverWindow()->isUserInteractionEnabled(), false);
}

TEST_F(PickerTest, TheMainScreensOwnPickerIsForceClosedAndANewListsPickerReportsToTheTab) {
    launchWithDownloads();
    auto main = mainScreen();
    main->showPicker("跑步");
    driver.advance(1);
    auto nav = main->navController();
    ASSERT_TRUE(nav);
    // The cast brings the tab to the delegate's interface type, so that both sides are compared as
    // pointers to the same interface.
    EXPECT_EQ(nav->pickerDelegate().lock(), std::static_pointer_cast<ELirvoPickerNavControllerDelegate>(tab()));
    ASSERT_TRUE(nav->presentingViewController());
    main->closePickerView();
    // No time passes between the close and this check, so a dismissal that waited for an animation
    // would fail.
    EXPECT_FALSE(nav->presentingViewController()) << "force-closed at once";
    // The application delegate's picker of a new list reports to the local-music tab.
    app->showPicker("晨跑");
    driver.advance(1);
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(pickerPage()->listName(), "晨跑");
    EXPECT_EQ(shownPicker()->pickerDelegate().lock(), std::static_pointer_cast<ELirvoPickerNavControllerDelegate>(tab()));
}
