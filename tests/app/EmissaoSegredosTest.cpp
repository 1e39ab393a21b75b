// The branch's secrets end to end through the test municipality: a short or common
// password (1, 2026), the CNPJ's root or the municipal registration as the portal password
// and access key, on a name that never sends them (COPLAN) and on one that does (FIORILLI,
// whose municipality checks that password): the note is issued; the NFS-e and the RPS
// stored in the note's tables, the NFS-e file and the log are whole (nothing masked in
// them, the date, the number, the CNPJ and the registration as they came), and where a
// saved copy masks a token, it is a whole token, never a part of a value.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EmissaoPontaAPontaTeste.hpp"
#include "TestSegredos.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"

using namespace pontaaponta;

namespace {

constexpr const char* kMascara = "********";

// A control file of the municipality beside its mode (ASufixo ".senha": the password it
// checks; ".eco": the text it repeats in its answers), while the object lives.
struct TControleDoMunicipio {
  fs::path arquivo;
  TControleDoMunicipio(TMunicipio& m, const std::string& ASufixo, const std::string& ATexto)
      : arquivo(m.controle.string() + ASufixo) {
    testsupport::WriteFile(arquivo, ATexto);
  }
  ~TControleDoMunicipio() { fs::remove(arquivo); }
};

// Whether every "********" of ATexto stands as a whole token (what delimits an element's
// text, a quoted or escaped value, a parameter, a line), never beside a part of a value.
std::string MascaraDentroDeUmValor(const std::string& ATexto) {
  const std::string antes = ">\"'= \n;[:", depois = "<\"'& \r\n];,#";
  for (size_t p = ATexto.find(kMascara); p != std::string::npos; p = ATexto.find(kMascara, p + 8)) {
    const bool inicio = p == 0 || antes.find(ATexto[p - 1]) != std::string::npos;
    const bool fim = p + 8 == ATexto.size() || depois.find(ATexto[p + 8]) != std::string::npos;
    if (!inicio || !fim) return ATexto.substr(p < 40 ? 0 : p - 40, 90);
  }
  return {};
}

TEST(PontaAPontaSegredos, ShortOrCommonSecretsLeaveTheStoredDocumentsAndTheLogWhole) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"COPLAN", "FIORILLI"}) {
    for (const std::string segredo : {"1", "2026", "11222333", "12345"}) {
      SCOPED_TRACE(std::string(provedor) + ", secret " + segredo);
      TEmissor e(provedor);
      TControleDoMunicipio senha(e.m, ".senha", segredo);
      {
        auto db = e.Db();
        db->Execute("UPDATE FILIAL SET NFSE_PORTAL_SENHA = ?, NFSE_CHAVE_ACESSO = ?",
                    {TVexaDbValue::Text(segredo), TVexaDbValue::Text(segredo)});
      }
      ASSERT_EQ(e.Executar(), 0) << e.memo;
      auto n = e.NotaDb();
      ASSERT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;

      std::string filial, im;
      {
        auto db = e.Db();
        const TVexaDbResult r = db->Query("SELECT CNPJ, INSC_MUNICIPAL FROM FILIAL");
        filial = r.Rows.at(0).at(0).AsString();
        im = r.Rows.at(0).at(1).AsString();
      }
      // The documents of the note's tables and the NFS-e file: whole.
      std::vector<std::pair<std::string, std::string>> documentos = {{"NOTA_SERVICO.XML", n["XML"]},
                                                                     {"NOTA_SERVICO.XML_RETORNO", n["XML_RETORNO"]}};
      {
        auto db = e.Db();
        for (const auto& linha : db->Query("SELECT XML_RPS FROM COMANDA_RPS").Rows)
          documentos.emplace_back("COMANDA_RPS.XML_RPS", linha.at(0).AsString());
      }
      documentos.emplace_back("the NFS-e file", testsupport::ReadFile(n["NOME_ARQUIVO"]));
      for (const auto& [nome, texto] : documentos) {
        EXPECT_EQ(texto.find(kMascara), std::string::npos) << nome << ": " << texto;
        // The RPS (XML_RETORNO, XML_RPS) and the NFS-e state the issuer whole.
        EXPECT_NE(texto.find("<Cnpj>" + filial + "</Cnpj>"), std::string::npos) << nome << ": " << texto;
        EXPECT_NE(texto.find(">" + im + "</InscricaoMunicipal>"), std::string::npos) << nome << ": " << texto;
      }
      EXPECT_NE(n["XML"].find("<Numero>" + n["NumeroNFSe"] + "</Numero>"), std::string::npos) << n["XML"];
      EXPECT_NE(n["XML"].find("<DataEmissao>20"), std::string::npos) << n["XML"];

      // The log: the summary as the run showed it, nothing masked.
      const std::string log = testsupport::ReadFile(e.ArquivoLog());
      EXPECT_EQ(log.find(kMascara), std::string::npos) << log;
      EXPECT_NE(log.find("NFS-e N\xC3\xBAmero....: " + n["NumeroNFSe"]), std::string::npos) << log;
      EXPECT_NE(log.find(e.memo.substr(e.memo.find("Nota Fiscal gerada com sucesso"))), std::string::npos) << log;

      // The saved copies: a masked token is a whole one.
      for (const auto& f : fs::recursive_directory_iterator(e.pasta)) {
        if (!f.is_regular_file() || f.path().filename() == "velmor.db") continue;
        EXPECT_EQ(MascaraDentroDeUmValor(testsupport::ReadFile(f.path())), "") << f.path();
      }
    }
  }
}

// A service that repeats the password it received, in each form a service writes it, on
// the names whose requests carry it (FIORILLI's login, SAATRI's WS-Security token): the
// note is issued, no saved file and not the log hold the form or the password, the saved
// answers hold "********" where the echo was, and the NFS-e stored is whole.
TEST(PontaAPontaSegredos, PasswordEchoedInEveryFormReachesNoFileNorTheLog) {
  QV_REQUIRE_FAMILIAS();
  const std::string senha = "Se\xC3\xA7\xE2\x82\xAC" "1";  // "Seç€1"
  for (const char* provedor : {"FIORILLI", "SAATRI"})
    for (const testsupport::TFormaEcoada& f : testsupport::FormasEcoadas()) {
      SCOPED_TRACE(std::string(provedor) + ", " + f.Nome);
      const std::string forma = f.De(senha);
      TEmissor e(provedor);
      TControleDoMunicipio confere(e.m, ".senha", senha);
      // An HTML entity is no XML one: that form comes in a CDATA section.
      TControleDoMunicipio eco(e.m, ".eco", forma.find("&ccedil;") == std::string::npos
                                                 ? forma
                                                 : "<![CDATA[" + forma + "]]>");
      {
        auto db = e.Db();
        db->Execute("UPDATE FILIAL SET NFSE_PORTAL_SENHA = ?", {TVexaDbValue::Text(senha)});
      }
      ASSERT_EQ(e.Executar(), 0) << e.memo;
      auto n = e.NotaDb();
      ASSERT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
      EXPECT_EQ(n["XML"].find(kMascara), std::string::npos) << n["XML"];
      int ecos = 0;
      for (const auto& a : fs::recursive_directory_iterator(e.pasta)) {
        if (!a.is_regular_file() || a.path().filename() == "velmor.db") continue;
        const std::string texto = testsupport::ReadFile(a.path());
        EXPECT_EQ(texto.find(forma), std::string::npos) << a.path();
        EXPECT_EQ(texto.find(senha), std::string::npos) << a.path();
        ecos += texto.find("<Eco>********</Eco>") != std::string::npos ||
                texto.find("<Eco><![CDATA[********]]></Eco>") != std::string::npos;
      }
      EXPECT_GE(ecos, 1);
    }
}

}  // namespace
