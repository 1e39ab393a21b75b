// What the DANFSe layout tests share: the invoices they print (NotaCompleta.hpp), a
// printout linked to a component, and small helpers over the text read back from a PDF.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "NotaCompleta.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaUtil.DateTime.hpp"

namespace testenota {

// Whitespace of the laid-out text folded to single blanks, so that a caption and
// its value read as one phrase.
std::string Junto(const std::string& ATexto);
bool Tem(const std::string& ATexto, const std::string& AParte);
int Ocorrencias(const std::string& ATexto, const std::string& AParte);

class TRelogioFixo : public vexa::platform::IVexaClock {
public:
  vexa::TDateTime Agora = vexa::EncodeDateTime(2024, 6, 7, 8, 9, 10, 0);
  vexa::TDateTime Now() override { return Agora; }
};

// A printout linked to a component whose provider's settings the test changes and
// whose configured provider chooses the layout; printing time at a fixed clock.
class TLayoutTeste : public ::testing::Test {
protected:
  explicit TLayoutTeste(vexa::TnfseProvedor ALayout) : FLayout(ALayout) {}
  void SetUp() override;

  testsupport::TempDir home;
  testsupport::ScopedEnv env{"QUORVANE_HOME", home.str().c_str()};
  vexa::TVexaNFSeX c;
  vexa::TVexaNFSeXDANFSeRL d;
  TRelogioFixo relogio;
  vexa::TConfigGeral* cg = nullptr;

  vexa::TNFSe& Nota() { return Completa(c); }
  // The invoice printed as a PDF file; returns its path.
  std::filesystem::path Pdf(vexa::TNFSe& n);
  // Its text laid out as it looks, whitespace folded.
  std::string Texto(vexa::TNFSe& n) { return Junto(TextoLayout(n)); }
  std::string TextoLayout(vexa::TNFSe& n);

private:
  vexa::TnfseProvedor FLayout;
  int FPdfs = 0;
};

}  // namespace testenota
