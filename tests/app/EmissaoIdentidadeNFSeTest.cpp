// An NFS-e is known by what it is, end to end through the test municipality and its
// national service: the NFS-e of this note's send (the national one carries the very DPS
// the send signed; a municipal one states the RPS as it went out and what the send stated)
// is recorded once, whatever another note holds under the same number; another note's
// NFS-e (the same document: its key, its code, or its RPS) never is; and a note edited
// after its send is recorded with the alert on every name, whichever query found it.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "EmissaoPontaAPontaTeste.hpp"
#include "QuorvaneSql.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "uPrincipal.hpp"

using namespace pontaaponta;

namespace {

std::string Diario(TEmissor& e) { return testing::PrintToString(e.m.Diario(e.inicioDiario)); }

// The note's NumeroNFSe made a text column, as many management systems keep it: the
// table made again so, its rows kept.
void NumeroNFSeEmTexto(TEmissor& e) {
  auto db = e.Db();
  std::string criar =
      db->Query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'NOTA_SERVICO'").Rows.at(0).at(0).AsString();
  criar = std::regex_replace(criar, std::regex("NumeroNFSe NUMERIC\\(18\\)"), "NumeroNFSe VARCHAR(20)");
  ASSERT_NE(criar.find("NumeroNFSe VARCHAR(20)"), std::string::npos) << criar;
  criar = std::regex_replace(criar, std::regex("NOTA_SERVICO \\("), "NOTA_SERVICO_TEXTO (");
  db->Execute(criar);
  db->Execute("INSERT INTO NOTA_SERVICO_TEXTO SELECT * FROM NOTA_SERVICO");
  db->Execute("DROP TABLE NOTA_SERVICO");
  db->Execute("ALTER TABLE NOTA_SERVICO_TEXTO RENAME TO NOTA_SERVICO");
}

// Another note of the database, recorded as issued with the NFS-e number ANumero (as the
// text ATexto where given), the verification code ACodigo (NULL when empty) and an RPS
// number of its own (ARps, a new one when empty): its code.
std::string OutraNotaEmitida(TEmissor& e, const std::string& ANumero, const std::string& ACodigo,
                             const std::string& ARps = "", const std::string& ASerie = "") {
  const std::string nota = e.nota, rps = e.rps;
  const auto [outra, rpsOutra] = e.NovaNota();
  e.Db()->Execute(
      "UPDATE NOTA_SERVICO SET NumeroNFSe = ?, CodigoVerificacao = ?, NumeroRPS = ?, SerieRPS = COALESCE(?, SerieRPS), "
      "SITUACAO_NFSE = 4, Assinatura = 'PROTOCOLO-ANTIGO' WHERE COD_NOTA_SERVICO = ?",
      {TVexaDbValue::Text(ANumero), ACodigo.empty() ? TVexaDbValue::Null() : TVexaDbValue::Text(ACodigo),
       TVexaDbValue::Integer(std::stoll(ARps.empty() ? rpsOutra : ARps)),
       ASerie.empty() ? TVexaDbValue::Null() : TVexaDbValue::Text(ASerie), TVexaDbValue::Integer(std::stoll(outra))});
  return outra;
}

std::map<std::string, std::string> LinhaDaNota(TEmissor& e, const std::string& ANota) {
  const std::string nota = e.nota;
  e.nota = ANota;
  auto r = e.NotaDb();
  e.nota = nota;
  return r;
}

// The route a note goes by.
struct TRota {
  const char* provedor;
  bool nacional;
};

const TRota kRotas[] = {{"COPLAN", false}, {"BAUHAUS", false}, {"COPLAN", true}};

std::string NomeDaRota(const TRota& r) {
  return NomeDeTeste(r.provedor) + (r.nacional ? "_Nacional" : "");
}

}  // namespace

// ---------------------------------------------------------------------------
// The same number is not the same NFS-e.

// An older note of the branch holds the number of the NFS-e this note's send got, from
// another numbering: the municipal numbering before the branch moved to the national
// standard (or the national one before a municipal number), homologation before
// production, a yearly restart, a cancelled note kept with its number and no code. The
// answer of the send was lost; the next run finds the NFS-e and records it on this note,
// once, leaving the older note as it was.
class PontaAPontaNumeroDeOutraNumeracao : public testing::TestWithParam<TRota> {};

TEST_P(PontaAPontaNumeroDeOutraNumeracao, RealNfseIsRecordedThoughAnOlderNoteHoldsItsNumber) {
  QV_REQUIRE_FAMILIAS();
  const TRota& rota = GetParam();
  const struct {
    const char* caso;
    const char* codigo;  // of the older note ('' none)
    bool mesmoRps;       // the older note's RPS number is this note's (a numbering restarted too)
  } casos[] = {
      {"another numbering (municipal before national, or the reverse)", "51034032211222333000181020240000050101241234567893",
       false},
      {"homologation before production", "HOMOLOG1", false},
      {"a yearly restart, the RPS numbering restarted too", "A1B2C3D4", true},
      {"a cancelled note kept with its number and no code", "", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TEmissor e(rota.provedor);
    if (rota.nacional) ParaOPadraoNacional(e, rota.provedor);
    ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
    const auto emitidas = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
    const std::string outra = OutraNotaEmitida(e, emitidas[0], c.codigo, c.mesmoRps ? e.rps : "", c.mesmoRps ? "9" : "");
    const auto antes = LinhaDaNota(e, outra);
    EXPECT_EQ(e.Executar(), 0) << e.memo << "\n" << Diario(e);
    const auto n = e.NotaDb();
    EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
    EXPECT_EQ(n.at("NumeroNFSe"), emitidas[0]) << e.memo;
    EXPECT_NE(n.at("CodigoVerificacao"), "<NULL>");
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
    EXPECT_EQ(e.memo.find("Uma NFS-e é de uma nota só"), std::string::npos) << e.memo;
    EXPECT_TRUE(RegistrosDeEnvio(e).empty());
    EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u) << Diario(e);
    const auto diario = e.m.Diario(e.inicioDiario);
    EXPECT_EQ(rota.nacional ? Nacionais(diario, "NFSe_Post") : Envios(diario), 1) << Diario(e);
    EXPECT_EQ(LinhaDaNota(e, outra), antes) << "the older note as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Rotas, PontaAPontaNumeroDeOutraNumeracao, testing::ValuesIn(kRotas),
                         [](const testing::TestParamInfo<TRota>& i) { return NomeDaRota(i.param); });

// The very NFS-e of this note's send already recorded on another note that keeps its
// number as text with leading zeros ('0' before it), with no verification code and the
// RPS this NFS-e states: it is that note's document, and it is never recorded on a second
// note, through SQLite and through ODBC alike.
TEST(PontaAPonta, SameNfseKeptAsTextWithLeadingZerosOnAnotherNoteIsNeverRecordedTwice) {
  QV_REQUIRE_FAMILIAS();
  for (const char* banco : {kSQLite, kOdbc}) {
    SCOPED_TRACE(banco);
    TEmissor e("COPLAN", banco);
    NumeroNFSeEmTexto(e);
    ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
    const auto emitidas = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
    const std::string serie =
        e.Db()->Query("SELECT SerieRPS FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = " + e.nota).Rows.at(0).at(0).AsString();
    const std::string outra = OutraNotaEmitida(e, "0" + emitidas[0], "", e.rps, serie);
    ASSERT_EQ(LinhaDaNota(e, outra).at("NumeroNFSe"), "0" + emitidas[0]);
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.Estado(), antes) << "nothing recorded\n" << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
    EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
    for (const std::string& citado : {"para a nota " + e.nota, "na nota " + outra, "NumeroNFSe 0" + emitidas[0]})
      EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
    ConferirLinhaDoGuia("Uma NFS-e é de uma nota só", e.memo);
  }
}

// ---------------------------------------------------------------------------
// This note's send's NFS-e only: what the answer states against what the send stated.

// BAUHAUS: a note marked as sent without its record row (an earlier version's mark), whose
// RPS number another database of the company used for another sale (another taker,
// another amount), issued: the service's NFS-e for that RPS states that sale, and it is
// never recorded on this note.
TEST(PontaAPonta, BauhausMarkWithoutRecordNeverTakesAnotherSalesNfseOfItsRps) {
  TEmissor a("BAUHAUS");
  ASSERT_EQ(a.Executar(), 0) << a.memo;
  const auto primeira = a.NotaDb();
  TEmissor b("BAUHAUS");
  b.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ?, ValorServicos = 99, BaseCalculo = 99, "
                  "CnpjTomador = '123.456.789-09', SITUACAO_NFSE = 2 WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoll(a.rps)), TVexaDbValue::Integer(std::stoll(b.nota))});
  const std::string antes = b.Estado();
  EXPECT_NE(b.Executar(), 0) << b.memo;
  EXPECT_EQ(b.Estado(), antes) << "nothing recorded\n" << b.memo;
  EXPECT_EQ(Envios(b.m.Diario(b.inicioDiario)), 0) << Diario(b);
  EXPECT_EQ(b.banner, quorvane::kBannerErro) << b.memo;
  EXPECT_EQ(b.memo.find(quorvane::kMsgNotaGerada), std::string::npos) << b.memo;
  for (const char* citado : {"o tomador (CPF/CNPJ) 52998224725 onde a nota enviou 12345678909",
                             "o valor dos serviços 150,00 onde a nota enviou 99,00"})
    EXPECT_NE(b.memo.find(citado), std::string::npos) << citado << "\n" << b.memo;
  ConferirLinhaDoGuia("A NFS-e ... que ", b.memo);
  EXPECT_EQ(a.NotaDb(), primeira);
}

// National: the first POST of this note's DPS reached the service twice, and the answer
// that came back is the second one's E0014 (with the NFS-e's key, or without it). The
// NFS-e the service has for the Id carries the DPS this very request signed: it is this
// note's, recorded once; no other DPS goes out, and the note keeps its number.
TEST(PontaAPontaNacional, E0014ToAPostThatIssuedIsRecordedOnce) {
  QV_REQUIRE_FAMILIAS();
  for (const char* modo : {"recebida-duas-vezes", "recebida-duas-vezes+e0014-sem-chave"}) {
    SCOPED_TRACE(modo);
    TEmissor e("COPLAN");
    ParaOPadraoNacional(e, "COPLAN");
    e.m.Modo(modo);
    EXPECT_EQ(e.Executar(), 0) << e.memo << "\n" << Diario(e);
    e.m.Modo("emitir");
    const auto diario = e.m.Diario(e.inicioDiario);
    EXPECT_TRUE(Contem(diario, "recusada E0014")) << Diario(e);
    EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << Diario(e);
    const auto emitidas = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
    const auto n = e.NotaDb();
    EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
    EXPECT_EQ(n.at("NumeroNFSe"), emitidas[0]);
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
    EXPECT_TRUE(RegistrosDeEnvio(e).empty());
    EXPECT_EQ(e.memo.find("NumeroRPS"), std::string::npos) << "no other number is asked for\n" << e.memo;
    ConferirLinhaDoGuia("O serviço nacional já tinha a DPS", e.memo);
  }
}

// ---------------------------------------------------------------------------
// A note edited after its send: recorded with the alert, on every name.

namespace {

struct TEdicao {
  const char* provedor;
  bool loteAceito;  // the lot accepted and held (its protocol recorded), not the answer lost
};

const TEdicao kEdicoes[] = {
    {"BAUHAUS", false},  {"BETHA", false},   {"ISSDSF", false},          {"COPLAN", false},   {"IPM", false},
    {"ISS.NET", false},  {"AssessorPublico", false}, {"WEBISS", false}, {"FIORILLI", false}, {"AGILI", false},
    {"PUBLICA", false},  {"RLZ", false},     {"ISSRio", false},          {"SAATRI", false},   {"ISS.NET", true},
    {"ISSDSF", true},    {"WEBISS", true},   {"AssessorPublico", true},  {"COPLAN", true},
};

}  // namespace

class PontaAPontaEditadaDepoisDoEnvio : public testing::TestWithParam<TEdicao> {};

// The amount edited (150,00 sent, 151,00 now) after the answer of the send was lost (the
// run killed once the municipality issued), or after the lot was accepted and held: the
// next run records the NFS-e of that send once, nothing else sent, with the one alert
// naming the column changed; what the NFS-e states of the sale, where its answer states
// it, is what was sent.
TEST_P(PontaAPontaEditadaDepoisDoEnvio, AmountEditedAfterTheSendIsRecordedOnceWithTheAlert) {
  QV_REQUIRE_FAMILIAS();
  const TEdicao& c = GetParam();
  TEmissor e(c.provedor);
  if (c.loteAceito) {
    e.m.Modo("pendente");
    e.Executar();
    e.m.Modo("emitir");
    ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2") << e.memo;
    ASSERT_NE(e.NotaDb()["Assinatura"], "<NULL>") << "the lot's protocol\n" << e.memo;
  } else {
    ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
  }
  e.Db()->Execute("UPDATE NOTA_SERVICO SET ValorServicos = 151, BaseCalculo = 151");
  for (int i = 0; i < 2 && (e.NotaDb()["SITUACAO_NFSE"] != "4" || e.NotaDb()["CodigoVerificacao"] == "<NULL>"); ++i)
    e.Executar();
  const auto emitidas = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
  const auto n = e.NotaDb();
  EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
  EXPECT_EQ(n.at("NumeroNFSe"), emitidas[0]) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
  const std::string aviso = "ATENÇÃO: a nota " + e.nota + " foi alterada depois do envio (NOTA_SERVICO.ValorServicos " +
                            "150,00 no envio, 151,00 agora): a NFS-e " + emitidas[0] + " gravada nela é a daquele envio";
  EXPECT_NE(e.memo.find(aviso), std::string::npos) << e.memo;
  EXPECT_EQ(Contar({e.memo}, "foi alterada depois do envio"), 1) << e.memo;
  EXPECT_EQ(e.memo.find("o valor dos serviços 151,00"), std::string::npos) << e.memo;
  EXPECT_EQ(e.memo.find("não diz o que a nota enviou"), std::string::npos) << e.memo;
  // The document kept is the municipality's, never one made of the note as it is now.
  EXPECT_EQ(n.at("XML").find("151."), std::string::npos) << n.at("XML");
  ConferirLinhaDoGuia("ATENÇÃO: a nota 42 foi alterada depois do envio", e.memo);
}

INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaEditadaDepoisDoEnvio, testing::ValuesIn(kEdicoes),
                         [](const testing::TestParamInfo<TEdicao>& i) {
                           return NomeDeTeste(i.param.provedor) + (i.param.loteAceito ? "_LoteAceito" : "");
                         });

// A send recorded by an earlier version of the emitter (a record table of the first form:
// no taker, no amount, no RPS date, no signature), its answer lost, then the note's amount
// edited: the record knows no amount, so the note as it is now never stands for what was
// sent; the NFS-e of the send is recorded, and the alert says the amount its NFS-e states.
TEST(PontaAPonta, NoteInFlightFromTheEarlierRecordFormThenEditedIsRecorded) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"COPLAN", "BAUHAUS"}) {
    SCOPED_TRACE(provedor);
    TEmissor e(provedor);
    ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
    const auto emitidas = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
    for (const std::string& coluna : quorvane::ColunasNovasEnvio())
      e.Db()->Execute("ALTER TABLE QUORVANE_ENVIO DROP COLUMN " + coluna);
    ASSERT_EQ(RegistrosDeEnvio(e).size(), 1u);
    e.Db()->Execute("UPDATE NOTA_SERVICO SET ValorServicos = 151, BaseCalculo = 151");
    for (int i = 0; i < 2 && (e.NotaDb()["SITUACAO_NFSE"] != "4" || e.NotaDb()["CodigoVerificacao"] == "<NULL>"); ++i)
      e.Executar();
    const auto n = e.NotaDb();
    EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
    EXPECT_EQ(n.at("NumeroNFSe"), emitidas[0]) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
    EXPECT_TRUE(RegistrosDeEnvio(e).empty());
    EXPECT_EQ(e.memo.find("não diz o que a nota enviou"), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find("(NOTA_SERVICO.ValorServicos 150,00 no envio, 151,00 agora)"), std::string::npos) << e.memo;
  }
}
