// What the DANFSe layout tests share: a complete invoice as a municipality returns
// it, and small helpers over the text read back from a PDF.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaUtil.DateTime.hpp"

namespace testenota {

// A new invoice in the component's list with every part filled: provider, taker,
// service with its code and CNAE, values and taxes.
vexa::TNFSe& Completa(vexa::TVexaNFSeX& c);
// The same invoice with every datum as long as it gets: 60-character names, addresses
// whose street line takes two lines, amounts in the millions (R$ 1.234.567,89), RPS
// series "A1", a 140-line discrimination and the link of its QR code.
vexa::TNFSe& Longa(vexa::TVexaNFSeX& c);
// The lines of Longa's discrimination.
inline constexpr int kLinhasDiscriminacao = 140;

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
