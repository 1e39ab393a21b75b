// Another note's NFS-e is the same document, never merely the same number: the national
// access key; a municipal number compared as a number whatever the text its column keeps,
// with the verification code where both are known, and the RPS where the other note keeps
// no code; undecided where nothing tells.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BaseGestaoTeste.hpp"
#include "QuorvaneEnvio.hpp"
#include "TestSupport.hpp"

using namespace vexa::platform;
using quorvane::TNFSeLida;
using quorvane::TOutraNota;
using quorvane::TRegistroEnvio;

namespace {

constexpr int kIbge = 5103403;
constexpr const char* kPrestador = "11222333000181";

// The NFS-e an answer brought for note 10: 501, code C1, RPS 7 series 1.
TNFSeLida Lida(const std::string& ACodigo = "C1", const std::string& ARps = "7") {
  TNFSeLida l;
  l.Numero = "501";
  l.Codigo = ACodigo;
  l.NumeroRps = ARps;
  l.SerieRps = ARps.empty() ? "" : "1";
  return l;
}

}  // namespace

TEST(Envio, AnotherNoteHoldsTheDocumentNeverMerelyItsNumber) {
  const struct {
    const char* caso;
    const char* numero;  // the other note's NumeroNFSe, as its text column keeps it
    const char* codigo;  // its CodigoVerificacao (nullptr: none)
    int rps;             // its NumeroRPS (series 1)
    const char* prestador;
    TNFSeLida lida;
    TOutraNota::TTipo esperado;
  } casos[] = {
      {"the same code, leading zeros", "0501", "C1", 8, kPrestador, Lida(), TOutraNota::TTipo::Mesma},
      {"the same code in other letters, blanks", " 501 ", "c1", 8, kPrestador, Lida(), TOutraNota::TTipo::Mesma},
      {"another code, a decimal point", "501.00", "C2", 7, kPrestador, Lida(), TOutraNota::TTipo::Nenhuma},
      {"another number that holds those digits", "5010", "C1", 7, kPrestador, Lida(), TOutraNota::TTipo::Nenhuma},
      {"no code, the same RPS", "0501", nullptr, 7, kPrestador, Lida(), TOutraNota::TTipo::Mesma},
      {"no code, another RPS", "0501", nullptr, 8, kPrestador, Lida(), TOutraNota::TTipo::Nenhuma},
      {"this NFS-e's code unknown, the same RPS", "501", "C9", 7, kPrestador, Lida(""), TOutraNota::TTipo::Mesma},
      {"nothing tells", "501", nullptr, 8, kPrestador, Lida("", ""), TOutraNota::TTipo::Incerta},
      {"another provider's notes", "501", "C1", 7, "99888777000166", Lida(), TOutraNota::TTipo::Nenhuma},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    testsupport::TempDir dir;
    testsupport::TBaseGestao base{dir / "velmor.db"};
    base.Filial(1, kIbge, 2, "", "", "");
    // NumeroNFSe kept as text, as many management systems keep it.
    base.Db().Execute("ALTER TABLE NOTA_SERVICO RENAME COLUMN NumeroNFSe TO NumeroNFSeNumerico");
    base.Db().Execute("ALTER TABLE NOTA_SERVICO ADD COLUMN NumeroNFSe VARCHAR(20)");
    base.Nota(1, 10);
    base.Nota(1, 11,
              {{"NumeroNFSe", TVexaDbValue::Text(c.numero)},
               {"CodigoVerificacao", c.codigo ? TVexaDbValue::Text(c.codigo) : TVexaDbValue::Null()},
               {"NumeroRPS", TVexaDbValue::Integer(c.rps)},
               {"SerieRPS", TVexaDbValue::Text("1")},
               {"CnpjPrestador", TVexaDbValue::Text(c.prestador)}});
    const TOutraNota r = TRegistroEnvio::OutraNotaComNFSe(base.Db(), {1, 10, 0}, kPrestador, c.lida);
    EXPECT_EQ(static_cast<int>(r.Tipo), static_cast<int>(c.esperado)) << r.Nota << " " << r.Achado;
    if (c.esperado != TOutraNota::TTipo::Nenhuma) {
      EXPECT_EQ(r.Nota, "11");
      std::string numero = c.numero;
      numero.erase(0, numero.find_first_not_of(' '));
      numero.erase(numero.find_last_not_of(' ') + 1);
      EXPECT_NE(r.Achado.find("NumeroNFSe " + numero), std::string::npos) << r.Achado;
    }
  }
}

// A national NFS-e is its access key: a note holding its number under another key (a
// municipal numbering) is another document; one holding its key, in either note table, is
// the same.
TEST(Envio, NationalNfseIsItsAccessKey) {
  const std::string chave = "51034032211222333000181020260000005011261234567891";
  testsupport::TempDir dir;
  testsupport::TBaseGestao base{dir / "velmor.db"};
  base.Filial(1, kIbge, 2, "", "", "");
  base.Nota(1, 10);
  base.Nota(1, 11, {{"NumeroNFSe", TVexaDbValue::Integer(501)}, {"CodigoVerificacao", TVexaDbValue::Text("A1B2")}});
  TNFSeLida l;
  l.Nacional = true;
  l.Numero = "501";
  l.Chave = chave;
  EXPECT_EQ(static_cast<int>(TRegistroEnvio::OutraNotaComNFSe(base.Db(), {1, 10, 0}, kPrestador, l).Tipo),
            static_cast<int>(TOutraNota::TTipo::Nenhuma));
  base.Nota(1, 12, {{"COD_PROFISSIONAL", TVexaDbValue::Integer(3)}, {"CodigoVerificacao", TVexaDbValue::Text(chave)}},
            "NOTA_SERVICO_PROFISSIONAL");
  const TOutraNota r = TRegistroEnvio::OutraNotaComNFSe(base.Db(), {1, 10, 0}, kPrestador, l);
  EXPECT_EQ(static_cast<int>(r.Tipo), static_cast<int>(TOutraNota::TTipo::Mesma));
  EXPECT_EQ(r.Nota, "12 do profissional 3");
}
