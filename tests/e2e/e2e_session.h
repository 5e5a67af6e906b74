// The fixture of the end-to-end tests: a temporary state folder and transcript for the
// simulated controller, the built module loaded as a host loads it, and the windows found as a
// person sees them.
#pragma once

#include "support/modal_driver.h"
#include "support/qt_print.h"
#include "support/sim_config.h"

#include "config/cfg_factory.h"
#include "config/cfg_image.h"
#include "plugin/qxgpibconf.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace e2e_fs = std::filesystem;

inline constexpr const char* kCouldNotConfigure =
    "Quillon could not configure this GPIB-VXI instrument.";

// One VISA call of the simulator's transcript.
struct Call {
    std::string function;
    std::string bytes;
    nlohmann::json line;
};

class E2eSession : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = e2e_fs::temp_directory_path() /
               (std::string("tessel-e2e-") + info->name() + "-" + std::to_string(::getpid()));
        e2e_fs::remove_all(dir_);
        e2e_fs::create_directories(dir_ / "state");
        module_ = dlopen(TESSEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        configure_ = reinterpret_cast<ConfigureGpibVxiFn>(dlsym(module_, "ConfigureGpibVxi"));
        ASSERT_NE(configure_, nullptr);
    }

    void TearDown() override {
        if (module_ != nullptr) {
            dlclose(module_);
        }
        e2e_fs::remove_all(dir_);
    }

    // The simulator's configuration: one controller at GPIB-VXI0::7::INSTR, strict timing.
    void Simulate(const nlohmann::json& controller = nlohmann::json::object()) {
        testsupport::SimConfig(dir_)
            .With({{"strictTiming", true}})
            .Controller(testsupport::SimController(7, controller))
            .Write();
    }

    // The controller's non-volatile memory holds image before the first session.
    void Seed(const CfgImage& image) {
        std::ofstream out(dir_ / "state" / "gpib-vxi0-7.img", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), kCfgImageSize);
    }

    std::int32_t Configure(std::uintptr_t resource = 0x0007, std::uint32_t type = 6) {
        return configure_(resource, type, 0);
    }

    std::vector<Call> Transcript() const {
        std::vector<Call> calls;
        for (nlohmann::json& line : testsupport::SimTranscript(dir_)) {
            calls.push_back({line.value("function", ""), line.value("bytes", ""), line});
        }
        return calls;
    }

    // The bytes of every viWrite, in order.
    std::vector<std::string> Writes() const { return testsupport::SimWrites(dir_); }

    int Count(const std::string& function) const {
        int n = 0;
        for (const auto& call : Transcript()) {
            n += call.function == function ? 1 : 0;
        }
        return n;
    }

    // The controller's stored image as the simulator keeps it; none until one is stored.
    std::optional<CfgImage> StoredImage() const {
        for (const auto& entry : e2e_fs::recursive_directory_iterator(dir_ / "state")) {
            if (entry.is_regular_file() && entry.file_size() == kCfgImageSize) {
                CfgImage image{};
                std::ifstream in(entry.path(), std::ios::binary);
                in.read(reinterpret_cast<char*>(image.data()), kCfgImageSize);
                return image;
            }
        }
        return std::nullopt;
    }

    static CfgImage FactoryImage() {
        CfgRecord r;
        CfgLoadFactoryDefaults(&r);
        CfgImage image{};
        CfgEncode(&r, image);
        return image;
    }

    // The factory image with another logical address, as a store of that edit leaves it.
    static CfgImage FactoryImageWithLogicalAddress(std::uint8_t address) {
        CfgImage image = FactoryImage();
        CfgRecord r;
        CfgDecode(image, &r);
        r.logicalAddr = address;
        CfgEncode(&r, image);
        return image;
    }

    // Shows the VXI page and types text over its logical address; the field, or null.
    static QLineEdit* TypeLogicalAddress(QWidget* sheet, const char* text) {
        auto* tabs = sheet->findChild<QTabBar*>();
        if (tabs == nullptr) {
            ADD_FAILURE() << "no tab bar";
            return nullptr;
        }
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto* address = qobject_cast<QLineEdit*>(Control(sheet, 1002));
        if (address != nullptr) {
            address->setFocus();
            address->selectAll();
            QTest::keyClicks(address, text);
        }
        return address;
    }

    static QPushButton* Button(QWidget* window, const QString& text) {
        for (auto* b : window->findChildren<QPushButton*>()) {
            if (b->text() == text && b->isVisible()) {
                return b;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    static QWidget* Control(QWidget* window, int id) {
        for (auto* w : window->findChildren<QWidget*>()) {
            if (w->property("controlId").toInt() == id && w->isVisible()) {
                return w;
            }
        }
        ADD_FAILURE() << "no visible control " << id;
        return nullptr;
    }

    e2e_fs::path dir_;
    void* module_ = nullptr;
    ConfigureGpibVxiFn configure_ = nullptr;
    testsupport::ModalDriver driver_;
};
