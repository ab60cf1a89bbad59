#pragma once
// The launched app with three device songs and finished downloads, for the song picker and the
// user lists: opening the picker the way the new-list dialog does, its rows and chooser, and a
// delegate that records what a picker reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/LirvoPickerNavController.h"
#include "library/LirvoPickerTableController.h"
#include "library/PickerCell.h"
#include "LibraryFixture.h"

// Records the picker's reports.
struct PickerRecorder : ELirvoPickerNavControllerDelegate {
    std::vector<std::vector<IPodMusicInfoItemPtr>> results;
    std::vector<std::string> keys;
    int cancels = 0;
    void didFinishPickingMediaWithInfo(const std::vector<IPodMusicInfoItemPtr>& picked, const std::string& key) override {
        results.push_back(picked);
        keys.push_back(key);
    }
    void lirvoPickerNavControllerDidCancel(LirvoPickerNavController*) override { ++cancels; }
};

class UserListsTest : public LibraryTest {
protected:
    // Three device songs; finished downloads 501 and 502 at standard quality and 501 at high
    // quality, newest first as the manager keeps them.
    void launchWithDownloads() {
        writeSongs(3);
        archiveDownloads({downloadTask("501", "Fetched One", DownloadTask::kFinished, 1),
                          downloadTask("502", "Fetched Two", DownloadTask::kFinished),
                          downloadTask("501", "Fetched One", DownloadTask::kFinished)},
                         {});
        launchAndScan();
    }
    const std::vector<IPodMusicInfoItemPtr>& library() const {
        return LvIPodMediaMgr::shareLvIPodMediaMgr()->iPodMusicArray();
    }
    // The device song or library download of that name.
    IPodMusicInfoItemPtr song(const std::string& name, int32_t quality = 0) const {
        for (const auto& s : library())
            if (s->songName() == name && s->qualityType() == quality) return s;
        return nullptr;
    }

    std::shared_ptr<LirvoPickerNavController> shownPicker() const {
        return std::dynamic_pointer_cast<LirvoPickerNavController>(rootStack()->presentedViewController());
    }
    std::shared_ptr<LirvoPickerTableController> pickerPage() const {
        auto nav = shownPicker();
        return nav ? std::dynamic_pointer_cast<LirvoPickerTableController>(nav->topViewController()) : nullptr;
    }
    // A picker of our own for the list, reporting to the recorder, presented as the openers do.
    std::shared_ptr<LirvoPickerTableController> openPicker(const std::string& name,
                                                           std::vector<IPodMusicInfoItemPtr> inList = {}) {
        auto page = LirvoPickerTableController::initWithTitle(name);
        if (!inList.empty()) page->setDefaultIPodArray(std::move(inList));
        auto nav = LirvoPickerNavController::initWithRootViewController(page);
        nav->setPickerDelegate(recorder);
        rootStack()->presentViewController(nav, true);
        driver.advance(1);
        return page;
    }
    // The rows' song names, in order.
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const auto& row : pickerPage()->songArray()) names.push_back(row->songName());
        return names;
    }
    std::shared_ptr<PickerCell> pickerCell(int row) const {
        auto& table = *pickerPage()->contentTable();
        table.scrollToRowAtIndexPath({0, row}, kit::TableViewScrollPosition::Top, false);
        return std::dynamic_pointer_cast<PickerCell>(table.cellForRowAtIndexPath({0, row}));
    }
    void tapRow(int row) {
        auto cell = pickerCell(row);
        ASSERT_TRUE(cell) << row;
        driver.settle();
        ASSERT_TRUE(driver.tap(cell)) << row;
        driver.advance(1);
    }
    int rowOf(const std::string& name, int32_t quality = 0) const {
        const auto& rows = pickerPage()->songArray();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->songName() == name && rows[i]->qualitType() == quality) return int(i);
        return -1;
    }
    // "来源", then the chooser's row.
    void chooseSource(int index) {
        ASSERT_TRUE(driver.tap("dcLirvoPickerTableControllerleftButtonView"));
        driver.advance(1);
        auto pop = pickerPage()->popController();
        ASSERT_TRUE(pop && pop->isPopoverVisible());
        auto list = std::dynamic_pointer_cast<PopTableController>(pop->contentViewController());
        ASSERT_TRUE(list);
        auto cell = list->listView()->cellForRowAtIndexPath({0, index});
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell));
        driver.advance(1);
    }
    void finish() {
        ASSERT_TRUE(driver.tap("dcLirvoPickerTableControllerrightButtonView"));
        driver.advance(1);
    }

    std::shared_ptr<PickerRecorder> recorder = std::make_shared<PickerRecorder>();
};
