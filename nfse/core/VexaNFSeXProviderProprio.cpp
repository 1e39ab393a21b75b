#include "VexaNFSeXProviderProprio.hpp"

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

TVexaNFSeX& Componente(TVexaDFe* Owner) {
  auto* c = dynamic_cast<TVexaNFSeX*>(Owner);
  if (c == nullptr) throw EVexaNFSeException("Componente VexaNFSeX não informado");
  return *c;
}

void Erro(TNFSeWebserviceResponse& r, std::string_view Codigo, std::string_view Descricao) {
  TNFSeEventoCollectionItem& e = r.Erros().New();
  e.Codigo = std::string(Codigo);
  e.Descricao = VexaStr(std::string(Descricao));
}

// " xmlns:p=\"ns\"" or " xmlns=\"ns\"".
std::string Declaracao(const std::string& xmlns, const std::string& prefixo) {
  return (prefixo.empty() ? " xmlns=\"" : " xmlns:" + prefixo + "=\"") + xmlns + "\"";
}

}  // namespace

void TVexaNFSeProviderProprio::Configuracao() {
  TVexaNFSeXProvider::Configuracao();
  GetConfigGeral().Layout = loProprio;
}

void TVexaNFSeProviderProprio::NaoImplementado(const std::string& ACaption) {
  if (auto* c = dynamic_cast<TVexaNFSeX*>(FAOwner)) c->SetStatus(stNFSeIdle);
  throw EVexaDFeException(FastStringReplace(ERR_NAO_IMP, "%s", ACaption, rfReplaceAll));
}

std::string TVexaNFSeProviderProprio::AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) {
  return ChangeLineBreak(AXMLRps, ABreak);
}

void TVexaNFSeProviderProprio::ProcessarMensagemErros(TVexaXmlNode*, TNFSeWebserviceResponse&, const std::string&,
                                                      const std::string&) {}

// ---------------------------------------------------------------------------
// Lot builder

void TVexaNFSeProviderProprio::Namespaces(const TConfigMsgDados& md, const TDocElement& Doc,
                                          const TDocElement& DocComparado, std::string& NameSpace,
                                          std::string& Prefixo, std::string& PrefixoTS) const {
  if (!Doc.xmlns.empty()) {
    NameSpace = Declaracao(Doc.xmlns, md.Prefixo);
    if (!md.Prefixo.empty()) Prefixo = md.Prefixo + ":";
  }
  const std::string& nsRps = md.XmlRps().xmlns;
  if (nsRps.empty()) return;
  if (nsRps != DocComparado.xmlns && (!md.Prefixo.empty() || !md.PrefixoTS.empty())) {
    NameSpace += Declaracao(nsRps, md.PrefixoTS);
    if (!md.PrefixoTS.empty()) PrefixoTS = md.PrefixoTS + ":";
  } else if (!md.PrefixoTS.empty()) {
    PrefixoTS = md.PrefixoTS + ":";
  }
}

void TVexaNFSeProviderProprio::PrepararRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS,
                                           const std::string& IdAttr) {
  const TDocElement& rps = GetConfigMsgDados().XmlRps();
  nota.GerarXML();
  nota.XmlRps = AplicarLineBreak(ConverteXMLtoUTF8(nota.XmlRps), "");
  if (Assinar) {
    const std::string IdAttrSig = SetIdSignatureValue(nota.XmlRps, rps.DocElemento, IdAttr);
    nota.XmlRps =
        FAOwner->SSL().Assinar(nota.XmlRps, PrefixoTS + rps.DocElemento, rps.InfElemento, "", "", "", IdAttr, IdAttrSig);
  }
  SalvarXmlRps(nota);
}

void TVexaNFSeProviderProprio::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TVexaNFSeX& c = Componente(FAOwner);
  TNotasFiscais& notas = c.NotasFiscais();
  const int n = notas.Count();

  if (Response.NumeroLote.empty()) Erro(Response, Cod111, Desc111);
  if (n < 1) Erro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) Erro(Response, Cod003, Desc003(Response.MaxRps, n));
  if (n < Response.MinRps && Response.ModoEnvio != meUnitario) Erro(Response, Cod005, Desc005(Response.MinRps, n));
  if (Response.Erros().Count() > 0) return;

  for (int i = 0; i < n; ++i)
    if (notas.Items(i)->NFSe().NumeroLote.empty()) notas.Items(i)->NFSe().NumeroLote = Response.NumeroLote;

  const TConfigMsgDados& md = GetConfigMsgDados();
  const TDocElement& lote = Response.ModoEnvio == meLoteSincrono ? md.LoteRpsSincrono()
                            : Response.ModoEnvio == meUnitario   ? md.GerarNFSe()
                                                                 : md.LoteRps();
  TNFSeParamsResponse bag;
  bag.TagEnvio = lote.DocElemento;
  std::string NameSpace, Prefixo, PrefixoTS;
  Namespaces(md, lote, md.LoteRps(), NameSpace, Prefixo, PrefixoTS);
  std::string IdAttr = IdAttrAssinatura();

  const TConfigAssinar& sig = GetConfigAssinar();
  const TmodoEnvio modo = Response.ModoEnvio;
  const bool assinarRps =
      (sig.Rps && (modo == meLoteAssincrono || modo == meLoteSincrono || modo == meTeste)) ||
      (sig.RpsGerarNFSe && modo == meUnitario);

  std::string ListaRps;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    PrepararRps(nota, assinarRps, PrefixoTS, IdAttr);
    ListaRps += PrepararRpsParaLote(RemoverDeclaracaoXML(nota.XmlRps));
  }

  const std::string NameSpaceLote = md.GerarNSLoteRps ? NameSpace : std::string();
  const TConfigWebServices& ws = GetConfigWebServices();
  const std::string Versao =
      ws.AtribVerLote.empty() ? std::string() : " " + ws.AtribVerLote + "=\"" + ws.VersaoDados + "\"";
  IdAttr = DefinirIDLote(Response.NumeroLote);
  ListaRps = AplicarLineBreak(ListaRps, "");

  bag.Xml = ListaRps;
  bag.Prefixo = Prefixo;
  bag.Prefixo2 = PrefixoTS;
  bag.NameSpace = NameSpace;
  bag.NameSpace2 = NameSpaceLote;
  bag.IdAttr = IdAttr;
  bag.Versao = Versao;
  GerarMsgDadosEmitir(Response, bag);
}

void TVexaNFSeProviderProprio::GerarMsgDadosEmitir(TNFSeEmiteResponse&, TNFSeParamsResponse&) {}
void TVexaNFSeProviderProprio::TratarRetornoEmitir(TNFSeEmiteResponse&) {}

// ---------------------------------------------------------------------------
// Substitution builder

void TVexaNFSeProviderProprio::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  if (Response.PedCanc.empty()) {
    Erro(Response, Cod107, Desc107);
    return;
  }
  TVexaNFSeX& c = Componente(FAOwner);
  TNotasFiscais& notas = c.NotasFiscais();
  const int n = notas.Count();
  if (n < 1) Erro(Response, Cod002, Desc002);
  if (n > 1) Erro(Response, Cod003, Desc003(1, n));
  if (Response.Erros().Count() > 0) return;

  const TConfigMsgDados& md = GetConfigMsgDados();
  const TDocElement& sub = md.SubstituirNFSe();
  std::string NameSpace, Prefixo, PrefixoTS;
  Namespaces(md, sub, sub, NameSpace, Prefixo, PrefixoTS);

  TNotaFiscal& nota = *notas.Items(0);
  std::string IdAttr = IdAttrAssinatura();
  PrepararRps(nota, GetConfigAssinar().RpsSubstituirNFSe, PrefixoTS, IdAttr);
  const std::string NumRps = nota.NFSe().IdentificacaoRps.Numero;
  const std::string xRps = PrepararRpsParaLote(RemoverDeclaracaoXML(nota.XmlRps));

  const std::string& ident = GetConfigGeral().Identificador;
  IdAttr = ident.empty() ? std::string() : " " + ident + "=\"Sub_" + OnlyNumber(NumRps) + "\"";

  TNFSeParamsResponse bag;
  bag.Xml = xRps;
  bag.TagEnvio = sub.DocElemento;
  bag.Prefixo = Prefixo;
  bag.Prefixo2 = PrefixoTS;
  bag.NameSpace = NameSpace;
  bag.IdAttr = IdAttr;
  GerarMsgDadosSubstituiNFSe(Response, bag);
}

void TVexaNFSeProviderProprio::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse&, TNFSeParamsResponse&) {
  NaoImplementado("Substituir NFSe");
}
void TVexaNFSeProviderProprio::TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse&) {}

// ---------------------------------------------------------------------------
// NFS-e query by kind

void TVexaNFSeProviderProprio::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
      Response.Metodo = tmConsultarNFSe;
      PrepararConsultaNFSeporNumero(Response);
      break;
    case tcPorFaixa:
    case tcPorPeriodo:
      Response.Metodo = tmConsultarNFSePorFaixa;
      PrepararConsultaNFSeporFaixa(Response);
      break;
    case tcServicoPrestado:
      Response.Metodo = tmConsultarNFSeServicoPrestado;
      PrepararConsultaNFSeServicoPrestado(Response);
      break;
    case tcServicoTomado:
      Response.Metodo = tmConsultarNFSeServicoTomado;
      PrepararConsultaNFSeServicoTomado(Response);
      break;
    case tcPorChave:
      Response.Metodo = tmConsultarNFSePorChave;
      PrepararConsultaNFSeporChave(Response);
      break;
    default:
      Response.Metodo = tmConsultarNFSe;
      Erro(Response, Cod001, Desc001);
      break;
  }
}

void TVexaNFSeProviderProprio::AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  if (Response.InfConsultaNFSe().tpConsulta == tcPorCodigoVerificacao) {
    Erro(Response, Cod001, Desc001);
    return;
  }
  if (Response.InfConsultaNFSe().tpConsulta == tcPorChave) {
    AssinarConsultaNFSeporChave(Response);
    return;
  }
  TVexaNFSeXProvider::AssinarConsultaNFSe(Response);
}

void TVexaNFSeProviderProprio::AssinarConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarNFSePorChave, ConfigMsgDados().ConsultarNFSePorChave());
}

void TVexaNFSeProviderProprio::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
      TratarRetornoConsultaNFSeporNumero(Response);
      break;
    case tcPorFaixa:
    case tcPorPeriodo:
      TratarRetornoConsultaNFSeporFaixa(Response);
      break;
    case tcServicoPrestado:
      TratarRetornoConsultaNFSeServicoPrestado(Response);
      break;
    case tcServicoTomado:
      TratarRetornoConsultaNFSeServicoTomado(Response);
      break;
    case tcPorChave:
      TratarRetornoConsultaNFSeporChave(Response);
      break;
    default:
      break;
  }
}

void TVexaNFSeProviderProprio::GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse&, TNFSeParamsResponse&) {}

// ---------------------------------------------------------------------------
// Not offered by this base, and the empty hooks

#define QV_NAO_OFERECIDO(Passo, Tipo, Caption) \
  void TVexaNFSeProviderProprio::Passo(Tipo&) { NaoImplementado(Caption); }
#define QV_NAO_OFERECIDO_MSG(Passo, Tipo, Caption) \
  void TVexaNFSeProviderProprio::Passo(Tipo&, TNFSeParamsResponse&) { NaoImplementado(Caption); }
#define QV_GANCHO(Passo, Tipo) \
  void TVexaNFSeProviderProprio::Passo(Tipo&) {}
#define QV_GANCHO_MSG(Passo, Tipo) \
  void TVexaNFSeProviderProprio::Passo(Tipo&, TNFSeParamsResponse&) {}

QV_NAO_OFERECIDO(PrepararConsultaSituacao, TNFSeConsultaSituacaoResponse, "Consultar Situação")
QV_GANCHO_MSG(GerarMsgDadosConsultaSituacao, TNFSeConsultaSituacaoResponse)
QV_GANCHO(TratarRetornoConsultaSituacao, TNFSeConsultaSituacaoResponse)
QV_NAO_OFERECIDO(PrepararConsultaLoteRps, TNFSeConsultaLoteRpsResponse, "Consultar Lote")
QV_GANCHO_MSG(GerarMsgDadosConsultaLoteRps, TNFSeConsultaLoteRpsResponse)
QV_GANCHO(TratarRetornoConsultaLoteRps, TNFSeConsultaLoteRpsResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeporRps, TNFSeConsultaNFSeporRpsResponse, "Consultar NFSe Por RPS")
QV_GANCHO_MSG(GerarMsgDadosConsultaporRps, TNFSeConsultaNFSeporRpsResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporRps, TNFSeConsultaNFSeporRpsResponse)
QV_NAO_OFERECIDO(PrepararConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse, "Consultar Link NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_GANCHO(TratarRetornoConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_NAO_OFERECIDO(PrepararCancelaNFSe, TNFSeCancelaNFSeResponse, "Cancelar")
QV_GANCHO_MSG(GerarMsgDadosCancelaNFSe, TNFSeCancelaNFSeResponse)
QV_GANCHO(TratarRetornoCancelaNFSe, TNFSeCancelaNFSeResponse)
QV_NAO_OFERECIDO(PrepararGerarToken, TNFSeGerarTokenResponse, "Gerar Token")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosGerarToken, TNFSeGerarTokenResponse, "Gerar Token")
QV_GANCHO(TratarRetornoGerarToken, TNFSeGerarTokenResponse)
QV_NAO_OFERECIDO(PrepararEnviarEvento, TNFSeEnviarEventoResponse, "Enviar Evento")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosEnviarEvento, TNFSeEnviarEventoResponse, "Enviar Evento")
QV_GANCHO(TratarRetornoEnviarEvento, TNFSeEnviarEventoResponse)
QV_NAO_OFERECIDO(PrepararConsultarEvento, TNFSeConsultarEventoResponse, "Consultar Evento")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarEvento, TNFSeConsultarEventoResponse, "Consultar Evento")
QV_GANCHO(TratarRetornoConsultarEvento, TNFSeConsultarEventoResponse)
QV_NAO_OFERECIDO(PrepararConsultarDFe, TNFSeConsultarDFeResponse, "Consultar DFe")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarDFe, TNFSeConsultarDFeResponse, "Consultar DFe")
QV_GANCHO(TratarRetornoConsultarDFe, TNFSeConsultarDFeResponse)
QV_NAO_OFERECIDO(PrepararConsultarParam, TNFSeConsultarParamResponse, "Consultar Parâmetro")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarParam, TNFSeConsultarParamResponse, "Consultar Parâmetro")
QV_GANCHO(TratarRetornoConsultarParam, TNFSeConsultarParamResponse)
QV_NAO_OFERECIDO(PrepararConsultarSeqRps, TNFSeConsultarSeqRpsResponse, "Consultar Sequencial RPS")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarSeqRps, TNFSeConsultarSeqRpsResponse, "Consultar Sequencial RPS")
QV_GANCHO(TratarRetornoConsultarSeqRps, TNFSeConsultarSeqRpsResponse)
QV_NAO_OFERECIDO(PrepararObterDANFSE, TNFSeObterDANFSEResponse, "Obter DANFSE")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosObterDANFSE, TNFSeObterDANFSEResponse, "Obter DANFSE")
QV_GANCHO(TratarRetornoObterDANFSE, TNFSeObterDANFSEResponse)

QV_NAO_OFERECIDO(PrepararConsultaNFSeporChave, TNFSeConsultaNFSeResponse, "Consultar NFSe Por Chave")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeporChave, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporChave, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeporNumero, TNFSeConsultaNFSeResponse, "Consultar NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeporNumero, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporNumero, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse, "Consultar NFSe Por Faixa")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse, "Consultar Serviço Prestado NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse, "Consultar Serviço Tomado NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse)

#undef QV_NAO_OFERECIDO
#undef QV_NAO_OFERECIDO_MSG
#undef QV_GANCHO
#undef QV_GANCHO_MSG

}  // namespace vexa
