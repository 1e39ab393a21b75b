// Part of the unit VexaNFSeXProviderBase: the builders the layouts share for their
// request messages (namespace and prefix rule, one RPS prepared for a message, the
// send lot and the substitution), the loading of returned NFS-e into the invoice
// list, and the stop of an operation a provider does not offer.

#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXMesclagem.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

TVexaNFSeX& Componente(TVexaDFe* Owner) {
  auto* c = dynamic_cast<TVexaNFSeX*>(Owner);
  if (c == nullptr) throw EVexaNFSeException("Componente VexaNFSeX não informado");
  return *c;
}

// " xmlns:p=\"ns\"" or " xmlns=\"ns\"".
std::string Declaracao(const std::string& xmlns, const std::string& prefixo) {
  return (prefixo.empty() ? " xmlns=\"" : " xmlns:" + prefixo + "=\"") + xmlns + "\"";
}

// A new entry's NFS-e text falls back to its RPS text when the reader kept none.
TNotaFiscal& NfseDaNovaEntrada(TNotaFiscal& nota) {
  if (!nota.XmlRps.empty() && !nota.TemXmlNfse()) nota.SetXmlNfse(nota.XmlRps);
  return nota;
}

}  // namespace

void TVexaNFSeXProvider::AdicionarErro(TNFSeWebserviceResponse& Response, std::string_view Codigo,
                                       std::string_view Descricao) {
  TNFSeEventoCollectionItem& e = Response.Erros().New();
  e.Codigo = std::string(Codigo);
  e.Descricao = VexaStr(std::string(Descricao));
}

void TVexaNFSeXProvider::AdicionarErroLeitura(TNFSeWebserviceResponse& Response, const std::exception& E) {
  if (const auto* falta = dynamic_cast<const EVexaNFSeFaltaCatalogo*>(&E)) return RegistrarFalta(Response, falta->Falta);
  AdicionarErro(Response, Cod215, std::string(Desc215) + E.what());
}

void TVexaNFSeXProvider::AdicionarErroSemRegistro(TNFSeWebserviceResponse& Response, std::string_view ARegistro,
                                                  const TVexaXmlNode* ARaiz) {
  std::string veio;
  if (ARaiz == nullptr) {
    veio = "nenhum elemento";
  } else {
    // The names of what came, a few of them.
    constexpr int kMaximo = 5;
    int n = 0;
    for (const TVexaXmlNode* filho : ARaiz->Childrens()) {
      if (filho->NodeType() != ntElement) continue;
      if (n++ == kMaximo) {
        veio += ", ...";
        break;
      }
      veio += (veio.empty() ? "" : ", ") + filho->LocalName();
    }
    if (veio.empty()) veio = ARaiz->LocalName() + " vazio";
  }
  AdicionarErro(Response, Cod215,
                std::string(Desc215) + "a resposta não traz " + std::string(ARegistro) + " (traz " + veio + ")");
}

void TVexaNFSeXProvider::NaoImplementado(const std::string& ACaption) {
  if (auto* c = dynamic_cast<TVexaNFSeX*>(FAOwner)) c->SetStatus(stNFSeIdle);
  throw EVexaNFSeServicoNaoOferecido(MsgServicoNaoImplementado(ACaption));
}

std::string TVexaNFSeXProvider::AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) {
  return ChangeLineBreak(AXMLRps, ABreak);
}

TNotaFiscal& TVexaNFSeXProvider::CarregarXmlNfse(TNotaFiscal* ANota, const std::string& aXml) {
  if (ANota != nullptr) {
    ANota->NFSeMontadaDoRps = false;
    ANota->SetXmlNfse(aXml);
    if (FLendoResposta) FNfseDaResposta.Registrar(*ANota);
    return ReunirAlertasLeitura(*ANota);
  }
  // A new entry at the end, read from the text as one NFS-e.
  return NfseUnicaDaResposta(NfseDaNovaEntrada(Componente(FAOwner).NotasFiscais().CarregarNota(aXml)));
}

TNotaFiscal& TVexaNFSeXProvider::CarregarXmlNfse(TNotaFiscal* ANota, const TVexaXmlNode& ANo) {
  if (ANota != nullptr) {
    ANota->NFSeMontadaDoRps = false;
    ANota->SetXmlNfse(ANo);
    if (FLendoResposta) FNfseDaResposta.Registrar(*ANota);
    return ReunirAlertasLeitura(*ANota);
  }
  // A new entry at the end, read from the element.
  return NfseUnicaDaResposta(NfseDaNovaEntrada(Componente(FAOwner).NotasFiscais().CarregarNota(ANo)));
}

TNotaFiscal& TVexaNFSeXProvider::NfseUnicaDaResposta(TNotaFiscal& ANova) {
  if (!FLendoResposta) return ReunirAlertasLeitura(ANova);
  TNotaFiscal* mesma = FNfseDaResposta.Achar(ANova.NFSe());
  TNotasFiscais& notas = Componente(FAOwner).NotasFiscais();
  const int ultima = notas.Count() - 1;
  if (mesma == nullptr || mesma == &ANova || ultima < 0 || notas.Items(ultima) != &ANova) {
    FNfseDaResposta.Registrar(ANova);
    return ReunirAlertasLeitura(ANova);
  }
  // The same NFS-e listed again: one invoice, stored as one listing's document as it came
  // (a municipality's signature over it still verifies; two listings of one NFS-e in one
  // document would give its signed elements twice), and holding what that document states
  // - the later listing's when it brings a cancellation or substitution the stored one
  // does not carry -, with what the other one adds; the rule, and its alerts, are
  // MesclarListagens' and AlertasDaMesclagem's (VexaNFSeXMesclagem.hpp).
  const TMesclagemListagens mesclagem = MesclarListagens(mesma->NFSe(), ANova.NFSe());
  // The amounts each listing states in a text that is no number, told as read as 0 by its
  // reading: where the other listing states the amount in a number, the invoice holds
  // that one, and the alert goes (a stored listing's is named by the merge's alert).
  std::vector<TValorLidoComoZero> daPrimeira = FNfseDaResposta.TirarLidosComoZero(*mesma);
  std::vector<TValorLidoComoZero> daOutra = std::move(FLidosComoZero);
  FLidosComoZero.clear();
  std::vector<bool> tomadosPrimeira, tomadosOutra;
  if (!daPrimeira.empty() || !daOutra.empty()) {
    tomadosPrimeira = IlegiveisDeclaradosNaOutra(daPrimeira, mesma->XmlNfseArmazenado(), ANova.XmlNfseArmazenado());
    tomadosOutra = IlegiveisDeclaradosNaOutra(daOutra, ANova.XmlNfseArmazenado(), mesma->XmlNfseArmazenado());
    auto tirar = [](std::vector<std::string>& AAlertas, const std::string& AAlerta) {
      for (auto a = AAlertas.rbegin(); a != AAlertas.rend(); ++a)
        if (*a == AAlerta) {
          AAlertas.erase(std::next(a).base());
          return;
        }
    };
    for (size_t i = 0; i < daPrimeira.size(); ++i)
      if (tomadosPrimeira[i]) tirar(FAlertasResposta, daPrimeira[i].Alerta);
    for (size_t i = 0; i < daOutra.size(); ++i)
      if (tomadosOutra[i]) tirar(FAlertasLeitura, daOutra[i].Alerta);
  }
  ReunirAlertasLeitura(*mesma);
  std::vector<TValorLidoComoZero>& daGuardada = mesclagem.GuardarOutra ? daOutra : daPrimeira;
  if (mesclagem.TemAlertas()) {
    // Elements read again in the later document to name what differs (the reads' own
    // alerts are not the answer's: the listing was read already).
    std::vector<std::string> alertasLeitura = std::move(FAlertasLeitura);
    auto ler = [this](const std::string& AXml, TNFSe& ANFSe) {
      TtpXML tipo = txmlRPS;
      std::string tratado;
      try {
        return Ler(AXml, nullptr, ANFSe, tipo, tratado);
      } catch (const std::exception&) {
        return false;
      }
    };
    for (std::string& a : AlertasDaMesclagem(mesma->NFSe().Numero, mesclagem, mesma->XmlNfseArmazenado(),
                                             ANova.XmlNfseArmazenado(), ler, daGuardada))
      FAlertasResposta.push_back(std::move(a));
    FAlertasLeitura = std::move(alertasLeitura);
    FLidosComoZero.clear();
  }
  // What the stored listing still states read as 0, for a later listing of the NFS-e.
  const std::vector<bool>& tomadosGuardada = mesclagem.GuardarOutra ? tomadosOutra : tomadosPrimeira;
  std::vector<TValorLidoComoZero> restantes;
  for (size_t i = 0; i < daGuardada.size(); ++i)
    if (!tomadosGuardada[i]) restantes.push_back(std::move(daGuardada[i]));
  FNfseDaResposta.GuardarLidosComoZero(*mesma, std::move(restantes));
  if (mesclagem.GuardarOutra) mesma->TomarXmlNfse(ANova);
  FNfseDaResposta.Registrar(*mesma);
  notas.Delete(ultima);
  return *mesma;
}

TRpsDaResposta TVexaNFSeXProvider::RpsDaResposta(const TVexaXmlNode* AIdentificacaoRps) {
  TRpsDaResposta rps;
  rps.Numero = LerStr(AIdentificacaoRps, "Numero");
  rps.Serie = LerStr(AIdentificacaoRps, "Serie");
  if (const std::string tipo = LerStr(AIdentificacaoRps, "Tipo"); !tipo.empty()) {
    bool ok = false;
    const TTipoRPS t = StrToTipoRPS(ok, tipo);
    if (ok) rps.Tipo = t;
  }
  return rps;
}

TNotaFiscal& TVexaNFSeXProvider::ReunirAlertasLeitura(TNotaFiscal& ANota) {
  // An amount computed alike for an NFS-e the answer lists again is told once.
  for (std::string& a : FAlertasLeitura)
    if (!AlertaDeValorCalculado(a) || FCalculadosResposta.insert(a).second) FAlertasResposta.push_back(std::move(a));
  FAlertasLeitura.clear();
  if (FLendoResposta && !FLidosComoZero.empty()) FNfseDaResposta.GuardarLidosComoZero(ANota, std::move(FLidosComoZero));
  FLidosComoZero.clear();
  return ANota;
}

void TVexaNFSeXProvider::Namespaces(const TConfigMsgDados& md, const TDocElement& Doc,
                                    const TDocElement& DocComparado, std::string& NameSpace, std::string& Prefixo,
                                    std::string& PrefixoTS) const {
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

void TVexaNFSeXProvider::PrepararRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS,
                                     const std::string& IdAttr) {
  nota.GerarXML();
  FinalizarRps(nota, Assinar, PrefixoTS, IdAttr);
}

void TVexaNFSeXProvider::FinalizarRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS,
                                      const std::string& IdAttr) {
  const TDocElement& rps = GetConfigMsgDados().XmlRps();
  nota.XmlRps = AplicarLineBreak(ConverteXMLtoUTF8(nota.XmlRps), "");
  if (Assinar) {
    const std::string IdAttrSig = SetIdSignatureValue(nota.XmlRps, rps.DocElemento, IdAttr);
    nota.XmlRps = FAOwner->SSL().Assinar(nota.XmlRps, PrefixoTS + rps.DocElemento, rps.InfElemento, "", "", "",
                                         IdAttr, IdAttrSig, rps.AssinaturaApos);
  }
  SalvarXmlRps(nota);
}

void TVexaNFSeXProvider::MontarLoteEmissao(TNFSeEmiteResponse& Response, bool PreencherNumeroLote) {
  TVexaNFSeX& c = Componente(FAOwner);
  TNotasFiscais& notas = c.NotasFiscais();
  const int n = notas.Count();

  if (Response.NumeroLote.empty()) AdicionarErro(Response, Cod111, Desc111);
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  if (n < Response.MinRps && Response.ModoEnvio != meUnitario)
    AdicionarErro(Response, Cod005, Desc005(Response.MinRps, n));
  if (Response.Erros().Count() > 0) return;

  if (PreencherNumeroLote)
    for (int i = 0; i < n; ++i)
      if (notas.Items(i)->NFSe().NumeroLote.empty()) notas.Items(i)->NFSe().NumeroLote = Response.NumeroLote;
  MontarMensagemEmissao(Response);
}

void TVexaNFSeXProvider::MontarMensagemEmissao(TNFSeEmiteResponse& Response) {
  const TConfigMsgDados& md = GetConfigMsgDados();
  const TDocElement& lote = Response.ModoEnvio == meLoteSincrono ? md.LoteRpsSincrono()
                            : Response.ModoEnvio == meUnitario   ? md.GerarNFSe()
                                                                 : md.LoteRps();
  const TConfigAssinar& sig = GetConfigAssinar();
  const TmodoEnvio modo = Response.ModoEnvio;
  const bool assinarRps =
      (sig.Rps && (modo == meLoteAssincrono || modo == meLoteSincrono || modo == meTeste)) ||
      (sig.RpsGerarNFSe && modo == meUnitario);
  MontarMensagemEmissao(Response, lote, assinarRps);
}

void TVexaNFSeXProvider::MontarMensagemEmissao(TNFSeEmiteResponse& Response, const TDocElement& lote,
                                               bool assinarRps) {
  TNotasFiscais& notas = Componente(FAOwner).NotasFiscais();
  const int n = notas.Count();
  const TConfigMsgDados& md = GetConfigMsgDados();
  TNFSeParamsResponse bag;
  bag.TagEnvio = lote.DocElemento;
  std::string NameSpace, Prefixo, PrefixoTS;
  Namespaces(md, lote, md.LoteRps(), NameSpace, Prefixo, PrefixoTS);
  std::string IdAttr = IdAttrAssinatura();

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
  // The lot number goes into an attribute value: escaped as in "NumeroLote".
  IdAttr = DefinirIDLote(ParseText(Response.NumeroLote, false));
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

void TVexaNFSeXProvider::MontarSubstituicao(TNFSeSubstituiNFSeResponse& Response) {
  if (Response.PedCanc.empty()) {
    AdicionarErro(Response, Cod107, Desc107);
    return;
  }
  TVexaNFSeX& c = Componente(FAOwner);
  TNotasFiscais& notas = c.NotasFiscais();
  const int n = notas.Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > 1) AdicionarErro(Response, Cod003, Desc003(1, n));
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

}  // namespace vexa
