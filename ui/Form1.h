#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/MeshImage.h"
#include "core/TextureList.h"
#include "ui/AppServices.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Picture.h"

class QDialog;
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace velmora {

// The three row icons in the order of TTextureState.
class TImageList {
  public:
    TImageList();
    const QIcon& Icon(TTextureState state) const;

  private:
    std::vector<QIcon> icons_;
};

// The main window: the mesh image, the texture list shown in ListView1, the name
// box, the preview pane and the two file dialogs.
class TForm1 : public QWidget {
  public:
    // The most characters the name box holds (the platform's usual limit of an
    // edit box); a longer name shows there only as the list shows it.
    static constexpr int kNameBoxLength = 32767;

    // Runs FormCreate; an error there is reported and the window is made all the same.
    explicit TForm1(AppServices& services);

    // The windows shown by "Options" and "?".
    void SetOptionsWindow(QDialog* form2) { form2_ = form2; }
    void SetReadmeWindow(QDialog* form3) { form3_ = form3; }
    // What the selection refresh does after the name box: the preview.
    void SetPreviewRefresh(std::function<void()> refresh) { previewRefresh_ = std::move(refresh); }
    // What "Save as..." does.
    void SetSaveWorkflow(std::function<void()> save) { saveWorkflow_ = std::move(save); }

    TMeshImage& MeshImage() { return meshImage_; }
    const TextureList& Textures() const { return textureList_; }
    const std::string& GameDataDir() const { return gameDataDir_; }
    TFileDialog& OpenDialog1() { return openDialog1_; }
    TFileDialog& SaveDialog1() { return saveDialog1_; }
    const TImageList& ImageList1() const { return imageList1_; }

    // What the list reports about a row.
    enum class TItemChange { Text, Image, State };

    void FormCreate();
    void Button1Click();
    // Loads a mesh named on the program's command line as "Load from..." loads the
    // file chosen in its dialog; a failure goes to the error report.
    void OpenMesh(const std::string& path);
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListView1Change(TItemChange change);
    void ListBox1Click();
    void Edit1Change();

    TSplitter* Splitter1;
    TPanel* Panel1;
    TPanel* Panel2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QTreeWidget* ListView1;
    TPanel* Panel3;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Edit1;
    TScrollBox* ScrollBox1;
    QLabel* Label1;
    TImage* Image1;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    template <class Handler>
    void Guarded(Handler&& handler);
    void CreateControls();
    void FitColumns();
    // Makes the list's selected entry the list view's selected row.
    void TakeSelection();
    // "Load from..." after the open dialog's choice.
    void LoadChosenMesh();

    AppServices& services_;
    TMeshImage meshImage_;
    std::string gameDataDir_;
    TextureList textureList_;
    TFileDialog openDialog1_;
    TImageList imageList1_;
    TFileDialog saveDialog1_;
    TDesign design_{this};
    TAligner aligner_;
    QDialog* form2_ = nullptr;
    QDialog* form3_ = nullptr;
    std::function<void()> previewRefresh_;
    std::function<void()> saveWorkflow_;
    bool clearingRows_ = false;
    // The name box shows a name too long for it, read-only, as the list shows it.
    bool nameBoxStandIn_ = false;
};

}  // namespace velmora
