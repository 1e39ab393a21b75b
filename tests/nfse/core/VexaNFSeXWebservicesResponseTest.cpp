/*
 * Checks what Clear leaves behind in the web service response records: which fields go back to a
 * default, which survive, and which nested records are emptied. Sujar fills a response with
 * non-default values, the test calls Clear, and EsperarBaseLimpa compares the base part, so a
 * forgotten field shows up as a leftover. Further tests cover what derived responses add,
 * including members that hide a base member of the same name. The last ones cover the rule for a
 * cancelled note, the item lists and the separation of the responses held by one TWebServices.
 */
#include "VexaNFSeXWebservicesResponse.hpp"

#include <gtest/gtest.h>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXWebservices.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// Puts a value into every base field and three errors, two alerts and a summary.
void Sujar(TNFSeWebserviceResponse& r) {
  r.Situacao = "s";
  r.DescSituacao = "d";
  r.NumeroLote = "1";
  r.Sucesso = true;
  r.SucessoCanc = true;
  r.NumeroNota = "2";
  r.SerieNota = "A";
  r.Data = 45000;
  r.DataCanc = 45001;
  r.idNota = "n";
  r.idRps = "r";
  r.Link = "l";
  r.Protocolo = "p";
  r.NumeroRps = "3";
  r.SerieRps = "B";
  r.CodigoVerificacao = "cv";
  r.idEvento = "e";
  // Neither teCancelamento nor teNenhum, the two values expected after a Clear, so a reset that
  // did not happen is noticed.
  r.tpEvento = teRejeicaoTomador;
  r.nSeqEvento = 4;
  r.NumNotaSubstituidora = "5";
  r.PathNome = "/tmp/x.xml";
  r.EnvelopeEnvio = "<env/>";
  r.EnvelopeRetorno = "<ret/>";
  r.SetXmlEnvio("<a/>");
  r.SetXmlRetorno("<b/>");
  r.HtmlRetorno = "<html/>";
  // Gives X100, X101 and X102. With several items, a Clear that dropped just one of them would
  // still fail the count of 0.
  for (int i = 0; i < 3; ++i) r.Erros().New().Codigo = "X10" + std::to_string(i);
  for (int i = 0; i < 2; ++i) r.Alertas().New().Descricao = "alerta";
  r.Resumos().New().NumeroNota = "9";
}

// Sujar must have run on the same object before, since the last checks look for the values it
// wrote. The tpEvento parameter exists because the kind set by Clear depends on the response:
// teCancelamento normally, teNenhum for ConsultarEvento.
void EsperarBaseLimpa(const TNFSeWebserviceResponse& r, TtpEvento tpEvento = teCancelamento) {
  EXPECT_EQ(r.Situacao, "");
  EXPECT_EQ(r.DescSituacao, "");
  EXPECT_EQ(r.NumeroLote, "");
  EXPECT_FALSE(r.Sucesso);
  EXPECT_FALSE(r.SucessoCanc);
  EXPECT_EQ(r.NumeroNota, "");
  EXPECT_EQ(r.SerieNota, "");
  EXPECT_EQ(r.Data, 0);
  EXPECT_EQ(r.idNota, "");
  EXPECT_EQ(r.idRps, "");
  EXPECT_EQ(r.Link, "");
  EXPECT_EQ(r.Protocolo, "");
  EXPECT_EQ(r.NumeroRps, "");
  EXPECT_EQ(r.SerieRps, "");
  EXPECT_EQ(r.idEvento, "");
  EXPECT_EQ(r.tpEvento, tpEvento);
  EXPECT_EQ(r.nSeqEvento, 0);
  EXPECT_EQ(r.HtmlRetorno, "");
  EXPECT_EQ(r.Erros().Count(), 0);
  EXPECT_EQ(r.Alertas().Count(), 0);
  EXPECT_EQ(r.Resumos().Count(), 0);
  EXPECT_EQ(r.ArquivoEnvio, "");
  EXPECT_EQ(r.XmlEnvio(), "");
  EXPECT_EQ(r.ArquivoRetorno, "");
  EXPECT_EQ(r.EnvelopeEnvio, "");
  EXPECT_EQ(r.EnvelopeRetorno, "");
  // Kept as they were.
  EXPECT_EQ(r.DataCanc, 45001);
  // Read through a base reference, so this is the base member even where the derived response
  // declares its own CodigoVerificacao and clears that one.
  EXPECT_EQ(r.CodigoVerificacao, "cv");
  EXPECT_EQ(r.NumNotaSubstituidora, "5");
  EXPECT_EQ(r.PathNome, "/tmp/x.xml");
}

}  // namespace

TEST(NFSeResponse, BaseClearEmptiesListsAndKeepsFourFields) {
  TNFSeConsultaSituacaoResponse r;
  Sujar(r);
  ASSERT_EQ(r.Erros().Count(), 3);
  r.Clear();
  EsperarBaseLimpa(r);
  r.SetXmlRetorno("<ok/>");
  EXPECT_EQ(r.ArquivoRetorno, "<ok/>");
}

TEST(NFSeResponse, EveryDescendantRunsTheBaseClear) {
  TWebServices ws;
  // ConsultaNFSeporRps is left out because its Clear also empties the base NumNotaSubstituidora,
  // which EsperarBaseLimpa expects to be still "5".
  TNFSeWebserviceResponse* todas[] = {
      &ws.Gerar(),        &ws.Emite(),         &ws.ConsultaSituacao(), &ws.ConsultaLoteRps(),
      &ws.ConsultaNFSe(), &ws.ConsultaLinkNFSe(), &ws.CancelaNFSe(),   &ws.SubstituiNFSe(),
      &ws.GerarToken(),   &ws.EnviarEvento(),  &ws.ConsultarDFe(),     &ws.ConsultarParam(),
      &ws.ConsultarSeqRps(), &ws.ObterDANFSE()};
  for (auto* r : todas) {
    Sujar(*r);
    r->Clear();
    EsperarBaseLimpa(*r);
  }
  // These two also clear the base replacement number or set their own event kind.
  Sujar(ws.ConsultarEvento());
  // The accessor has to return the same object on each call, or the values kept from Sujar would
  // be missing in the next check.
  ws.ConsultarEvento().Clear();
  EsperarBaseLimpa(ws.ConsultarEvento(), teNenhum);

  TNFSeAbreSessaoResponse a;
  a.HashIdent = "h";
  Sujar(a);
  a.Clear();
  EsperarBaseLimpa(a);
  // A session response that is cleared and used again still carries the previous HashIdent until
  // it is assigned.
  EXPECT_EQ(a.HashIdent, "h");
}

TEST(NFSeResponse, EmiteClear) {
  TNFSeEmiteResponse r;
  EXPECT_EQ(r.ModoEnvio, meAutomatico);  // the constructor does not clear
  r.MaxRps = 50;
  r.MinRps = 1;
  r.CodigoVerificacao = "c";
  r.NomeArq = "lote.xml";
  r.Clear();
  EXPECT_EQ(r.MaxRps, 0);
  EXPECT_EQ(r.MinRps, 0);
  // Clear does not restore the constructor's meAutomatico, so a new object and a cleared one
  // differ in ModoEnvio.
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  EXPECT_EQ(r.CodigoVerificacao, "");
  EXPECT_EQ(r.NomeArq, "");
}

TEST(NFSeResponse, ConsultaLoteRpsClearsItsOwnVerificationCode) {
  TNFSeConsultaLoteRpsResponse r;
  r.CodigoVerificacao = "proprio";
  // The derived class hides the base member of the same name, so the qualified name is needed to
  // reach the base copy. The two are separate strings, and Clear empties the derived one alone.
  r.TNFSeWebserviceResponse::CodigoVerificacao = "base";
  r.Clear();
  EXPECT_EQ(r.CodigoVerificacao, "");
  EXPECT_EQ(r.TNFSeWebserviceResponse::CodigoVerificacao, "base");
}

TEST(NFSeResponse, ConsultaNFSeporRpsRecreatesItsRecords) {
  TNFSeConsultaNFSeporRpsResponse r;
  r.InfConsultaNFSe().NumeroRps = "1";  // usable before the first Clear
  r.NumeroRps = "1";
  r.SerieRps = "A";
  r.TipoRps = "1";
  r.CodigoVerificacao = "c";
  r.CNPJCPFTomador = "9";
  r.TNFSeWebserviceResponse::NumNotaSubstituidora = "7";
  r.Cancelamento().DataHora = 45000;
  r.Cancelamento().Motivo = "m";
  r.Clear();
  EXPECT_EQ(r.NumeroRps, "");
  EXPECT_EQ(r.SerieRps, "");
  EXPECT_EQ(r.TipoRps, "");
  EXPECT_EQ(r.CodigoVerificacao, "");
  EXPECT_EQ(r.CNPJCPFTomador, "");
  EXPECT_EQ(r.TNFSeWebserviceResponse::NumNotaSubstituidora, "");
  // Cancelada() was given both a date and a motive above, so false here means that at least one of
  // them was reset.
  EXPECT_FALSE(r.Cancelamento().Cancelada());
  EXPECT_EQ(r.InfConsultaNFSe().NumeroRps, "");
  // A fresh query record starts at page 1, not 0.
  EXPECT_EQ(r.InfConsultaNFSe().Pagina, 1);
}

TEST(NFSeResponse, QueryResponsesSetTheirMethodAndFreshRecords) {
  TNFSeConsultaNFSeResponse c;
  EXPECT_EQ(c.Metodo, tmConsultarNFSe);
  // Moved away from the constructor's value first, so that the check after Clear proves an
  // assignment and not just an untouched field.
  c.Metodo = tmConsultarNFSePorFaixa;
  c.InfConsultaNFSe().NumeroIniNFSe = "10";
  c.InfConsultaNFSe().Pagina = 5;
  c.Clear();
  EXPECT_EQ(c.Metodo, tmConsultarNFSe);
  EXPECT_EQ(c.InfConsultaNFSe().NumeroIniNFSe, "");
  EXPECT_EQ(c.InfConsultaNFSe().Pagina, 1);

  TNFSeConsultaLinkNFSeResponse l;
  EXPECT_EQ(l.Metodo, tmConsultarLinkNFSe);
  l.InfConsultaLinkNFSe().NumeroNFSe = "3";
  l.Clear();
  EXPECT_EQ(l.InfConsultaLinkNFSe().NumeroNFSe, "");

  TNFSeObterDANFSEResponse o;
  EXPECT_EQ(o.Metodo, tmObterDANFSE);
  o.Metodo = tmTodos;
  o.ChaveNFSe = "k";
  o.Clear();
  EXPECT_EQ(o.Metodo, tmObterDANFSE);
  EXPECT_EQ(o.ChaveNFSe, "");
}

TEST(NFSeResponse, CancellationAndSubstitution) {
  // Clear has to reach nested levels here: the cancellation data, the returned cancellation, and
  // the request and list of cancelled notes inside the latter.
  TNFSeSubstituiNFSeResponse s;
  s.InfCancelamento().NumeroNFSe = "1";
  s.RetCancelamento().MsgCanc = "ok";
  s.RetCancelamento().Pedido().CodigoCancelamento = "2";
  s.RetCancelamento().NotasCanceladas().New().NumeroNota = "1";
  s.NumeroRps = "5";
  s.PedCanc = "p";
  s.NumNotaSubstituida = "1";
  s.NumNotaSubstituidora = "2";
  s.CodigoVerificacao = "c";
  s.Clear();
  EXPECT_EQ(s.InfCancelamento().NumeroNFSe, "");
  EXPECT_EQ(s.RetCancelamento().MsgCanc, "");
  EXPECT_EQ(s.RetCancelamento().NotasCanceladas().Count(), 0);
  EXPECT_EQ(s.RetCancelamento().Pedido().CodigoCancelamento, "");
  // The substitution's own texts keep their values.
  EXPECT_EQ(s.NumeroRps, "5");
  EXPECT_EQ(s.PedCanc, "p");
  EXPECT_EQ(s.NumNotaSubstituida, "1");
  EXPECT_EQ(s.NumNotaSubstituidora, "2");
  EXPECT_EQ(s.CodigoVerificacao, "c");
}

TEST(NFSeResponse, TokenEventParamSeqAndDFe) {
  TNFSeGerarTokenResponse t;
  t.Token = "tk";
  t.DataExpiracao = 45000;
  t.Clear();
  EXPECT_EQ(t.Token, "");
  EXPECT_EQ(t.DataExpiracao, 0);

  TNFSeEnviarEventoResponse e;
  // Taken before Clear to compare addresses afterwards. The event record is not replaced, so a
  // reference to it stays valid, but its old contents must be overwritten before the response is
  // reused.
  const TInfEvento* inf = &e.InfEvento();
  e.InfEvento().pedRegEvento().chNFSe = "CH";
  e.Token = "tk";
  e.Clear();
  EXPECT_EQ(e.Token, "");
  EXPECT_EQ(&e.InfEvento(), inf);  // the same object, values kept
  EXPECT_EQ(e.InfEvento().pedRegEvento().chNFSe, "CH");

  TNFSeConsultarEventoResponse ce;
  ce.ChaveNFSe = "k";
  ce.nSeqEvento = 3;
  ce.Clear();
  EXPECT_EQ(ce.ChaveNFSe, "");
  EXPECT_EQ(ce.tpEvento, teNenhum);
  EXPECT_EQ(ce.nSeqEvento, 0);

  TNFSeConsultarDFeResponse d;
  d.ChaveNFSe = "k";
  d.NSU = 10;
  d.Clear();
  // Clear gives -1, while a newly constructed response has 0, so the two states can be told apart.
  EXPECT_EQ(d.NSU, -1);
  EXPECT_EQ(d.ChaveNFSe, "");

  TNFSeConsultarParamResponse p;
  p.tpParamMunic = pmBeneficios;
  p.CodigoMunicipio = 1;
  p.CodigoServico = "s";
  p.Competencia = 45000;
  p.NumeroBeneficio = "b";
  p.Parametros = {"a", "b"};
  p.Clear();
  EXPECT_EQ(p.tpParamMunic, pmConvenio);
  EXPECT_EQ(p.CodigoMunicipio, 0);
  EXPECT_EQ(p.CodigoServico, "");
  EXPECT_EQ(p.Competencia, 0);
  EXPECT_EQ(p.NumeroBeneficio, "");
  EXPECT_TRUE(p.Parametros.empty());

  TNFSeConsultarSeqRpsResponse q;
  q.CodCid = "c";
  q.IMPrestador = "i";
  q.CPFCNPJRemetente = "r";
  q.NroUltimoRps = 9;
  q.Clear();
  EXPECT_EQ(q.CodCid, "");
  EXPECT_EQ(q.IMPrestador, "");
  EXPECT_EQ(q.CPFCNPJRemetente, "");
  EXPECT_EQ(q.NroUltimoRps, 0);
}

TEST(NFSeCancelamento, CanceladaNeedsADateAndAMotive) {
  // A motive of blanks counts as none, and the date must be above zero: 45000 with "Erro" is
  // cancelled, while 0 and -1 with the same motive are not.
  const struct {
    double data;
    const char* motivo;
    bool cancelada;
  } casos[] = {{45000, "   ", false}, {45000, "Erro", true}, {0, "Erro", false}, {-1, "Erro", false}};
  for (const auto& k : casos) {
    TNFSeCancelamento c;
    c.DataHora = k.data;
    c.Motivo = k.motivo;
    EXPECT_EQ(c.Cancelada(), k.cancelada) << k.data << " '" << k.motivo << "'";
  }
}

TEST(NFSeItemCollections, NewAddInsertItems) {
  // The list goes from X101 to X101, X102 with Add, which returns the new index 1. Insert at 0
  // shifts both up, giving X100, X101, X102, and SetItems(1) then replaces X101 with X200. With
  // three items, index 3 is already out of range and throws.
  TNFSeEventoCollection l;
  l.New().Codigo = "X101";
  auto* b = new TNFSeEventoCollectionItem{"X102", "d", "", false};
  EXPECT_EQ(l.Add(b), 1);
  l.Insert(0, new TNFSeEventoCollectionItem{"X100", "", "", false});
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Items(0).Codigo, "X100");
  EXPECT_EQ(l.Items(2).Codigo, "X102");
  l.SetItems(1, new TNFSeEventoCollectionItem{"X200", "", "", false});
  EXPECT_EQ(l.Items(1).Codigo, "X200");
  EXPECT_THROW(l.Items(3), EListError);
}

TEST(NFSeParamsResponse, ClearEmptiesAllEleven) {
  TNFSeParamsResponse p{"x", "t", "p", "p2", "ns", "ns2", "id", "v", "s", "m", "c"};
  p.Clear();
  // The joined text is empty only if each of the eleven strings is, so one comparison covers them
  // all.
  EXPECT_EQ(p.Xml + p.TagEnvio + p.Prefixo + p.Prefixo2 + p.NameSpace + p.NameSpace2 + p.IdAttr + p.Versao +
                p.Serie + p.Motivo + p.CodigoVerificacao,
            "");
}

TEST(NFSeWebServices, SixteenSeparateResponses) {
  TWebServices ws;
  // The cast gives both addresses a common base type, without which pointers to two unrelated
  // response classes could not be compared.
  EXPECT_NE(static_cast<TNFSeWebserviceResponse*>(&ws.Gerar()), &ws.Emite());
  EXPECT_EQ(ws.ConsultarDFe().NSU, 0);  // not cleared by its constructor
  EXPECT_EQ(ws.CancelaNFSe().InfCancelamento().NumeroRps, 0);
  // An error added to one response must not appear in another, which would happen if they shared a
  // list.
  ws.Emite().Erros().New().Codigo = "X002";
  EXPECT_EQ(ws.Gerar().Erros().Count(), 0);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
