#include "VexaNFSeXDANFSeClass.hpp"

#include "VexaNFSeX.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TVexaNFSeXDANFSeClass::SetVexaNFSe(TVexaComponent* AValue) {
  if (AValue == static_cast<TVexaComponent*>(FVexaNFSe)) return;

  TVexaNFSeX* Novo = nullptr;
  if (AValue) {
    Novo = dynamic_cast<TVexaNFSeX*>(AValue);
    if (!Novo) throw EVexaNFSeException("VexaDANFSeX.VexaNFSe deve ser do tipo TVexaNFSeX");
  }

  if (TVexaNFSeX* Antigo = FVexaNFSe) {
    // Forget the old component first, so its SetDANFSE(nullptr) finds nothing to undo here.
    FVexaNFSe = nullptr;
    Antigo->RemoveFreeNotification(this);
    if (Antigo->DANFSE()) Antigo->SetDANFSE(nullptr);
  }

  FVexaNFSe = Novo;
  if (Novo) {
    Novo->FreeNotification(this);
    Novo->SetDANFSE(this);
  }
}

void TVexaNFSeXDANFSeClass::SetPathPDF(const std::string& AValue) {
  if (AValue == FPathPDF) return;
  std::string pasta = Trim(AValue);
  std::string arquivo;
  std::string dir, nome, ext;
  ParseNomeArquivo(pasta, dir, nome, ext);
  if (!ext.empty()) {
    arquivo = nome + ext;
    pasta = dir;
  }
  if (!pasta.empty()) FPathPDF = PathWithDelim(pasta);
  if (!arquivo.empty()) SetNomeDocumento(arquivo);
}

void TVexaNFSeXDANFSeClass::SetNomeDocumento(const std::string& AValue) {
  if (AValue == FNomeDocumento) return;
  std::string dir, nome, ext;
  ParseNomeArquivo(Trim(AValue), dir, nome, ext);
  if (!dir.empty()) FPathPDF = PathWithDelim(dir);
  if (nome.empty() && ext.empty()) return;
  FNomeDocumento = nome + (ext.empty() ? ".pdf" : ext);
}

void TVexaNFSeXDANFSeClass::Notification(TVexaComponent* AComponent, TOperation Operation) {
  TVexaComponent::Notification(AComponent, Operation);
  // The removed component is being destroyed: recognised by its address only.
  if (Operation == TOperation::opRemove && FVexaNFSe && AComponent == static_cast<TVexaComponent*>(FVexaNFSe))
    FVexaNFSe = nullptr;
}

}  // namespace vexa
