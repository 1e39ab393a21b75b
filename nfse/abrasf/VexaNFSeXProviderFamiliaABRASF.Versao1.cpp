// Part of the unit VexaNFSeXProviderFamiliaABRASF: what the kit adds on the ABRASF
// version 1 base (writer settings, the unitary GerarNfse and its answer).
#include <algorithm>
#include <exception>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::LerResposta;

namespace {

// What names the RPS of a returned NFS-e.
constexpr const char* CaminhoNumeroRps = "Nfse/InfNfse/IdentificacaoRps/Numero";

}  // namespace

void TVexaNFSeProviderFamiliaABRASFv1::Configuracao() {
  TVexaNFSeProviderFamiliaABRASF::Configuracao();
  if (Familia().GerarNfse != rgNaoOferecido) ConfigGeral().ServicosDisponibilizados().EnviarUnitario = true;
}

void TVexaNFSeProviderFamiliaABRASFv1::ConfigurarEscritor(TNFSeWClass& AEscritor) const {
  auto* w = dynamic_cast<TNFSeW_ABRASFv1*>(&AEscritor);
  if (w == nullptr) return;
  const TConfigEscritorABRASFv1& e = Familia().Escritor;
  if (e.DivAliq100) w->DivAliq100 = *e.DivAliq100;
  if (e.FormItemLServico) w->FormatoItemListaServico = *e.FormItemLServico;
  if (e.FormatoAliq) w->FormatoAliq = *e.FormatoAliq;
  if (e.PrefixoPadrao) w->PrefixoPadrao = *e.PrefixoPadrao;
  if (e.GerarTagTomadorMesmoVazia) w->GerarTagTomadorMesmoVazia = *e.GerarTagTomadorMesmoVazia;
  for (const auto& [campo, valor] : e.Ocorrencias) w->*campo = valor;
}

// ---------------------------------------------------------------------------------------
// The unitary GerarNfse

void TVexaNFSeProviderFamiliaABRASFv1::PrepararEmitir(TNFSeEmiteResponse& Response) {
  if (!RegimesEspeciaisAceitos(Response)) return;
  if (Response.ModoEnvio == meUnitario && Familia().GerarNfse != rgNaoOferecido)
    PrepararGerarNfse(Response);
  else
    TVexaNFSeProviderFamiliaABRASF::PrepararEmitir(Response);
}

bool TVexaNFSeProviderFamiliaABRASFv1::RegimesEspeciaisAceitos(TNFSeEmiteResponse& Response) {
  const std::vector<std::string>& aceitos = Familia().RegimesEspeciais;
  if (aceitos.empty()) return true;
  const TNotasFiscais& notas = Componente(FAOwner).NotasFiscais();
  bool ok = true;
  for (int i = 0; i < notas.Count(); ++i) {
    const TNFSe& n = notas.Items(i)->NFSe();
    if (n.RegimeEspecialTributacao == retNenhum) continue;
    const std::string codigo = RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao);
    if (std::find(aceitos.begin(), aceitos.end(), codigo) != aceitos.end()) continue;
    std::string lista;
    for (const std::string& a : aceitos) lista += (lista.empty() ? "" : ", ") + a;
    AdicionarErro(Response, Cod800,
                  std::string(Desc800) + "RPS " + n.IdentificacaoRps.Numero + ": Regime Especial de Tributação " +
                      codigo + " não aceito pelo provedor (aceitos: " + lista + ").");
    ok = false;
  }
  return ok;
}

void TVexaNFSeProviderFamiliaABRASFv1::PrepararGerarNfse(TNFSeEmiteResponse& Response) {
  const int n = Componente(FAOwner).NotasFiscais().Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  if (Response.Erros().Count() > 0) return;
  // "<GerarNfseEnvio" + the GerarNFSe declaration + ">" + the RPS + "</GerarNfseEnvio>"
  // (the version 1 base's message step for any mode but the lot).
  MontarMensagemEmissao(Response);
}

void TVexaNFSeProviderFamiliaABRASFv1::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response,
                                                           TNFSeParamsResponse& Params) {
  if (Response.ModoEnvio == meUnitario && Familia().GerarNfse != rgNaoOferecido) Params.TagEnvio = "GerarNfseEnvio";
  TVexaNFSeProviderFamiliaABRASF::GerarMsgDadosEmitir(Response, Params);
}

void TVexaNFSeProviderFamiliaABRASFv1::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  if (Response.ModoEnvio == meUnitario && Familia().GerarNfse != rgNaoOferecido)
    TratarRetornoGerarNfse(Response);
  else
    TVexaNFSeProviderFamiliaABRASF::TratarRetornoEmitir(Response);
}

void TVexaNFSeProviderFamiliaABRASFv1::TratarRetornoGerarNfse(TNFSeEmiteResponse& Response) {
  TratarRetornoComNfse(Response, Familia().GerarNfse);
}

void TVexaNFSeProviderFamiliaABRASFv1::TratarRetornoComNfse(TNFSeEmiteResponse& Response, TRespostaGerarNfse AForma) {
  if (Response.ArquivoRetorno.empty()) {
    AdicionarErro(Response, Cod201, Desc201);  // an answer without content, never a failure of the connection
    return;
  }
  TNotasFiscais& notas = Componente(FAOwner).NotasFiscais();
  // The notes of the request; an NFS-e for another RPS becomes a note of its own.
  const int enviadas = notas.Count();
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    // The lot's list only when it is a list of its own (the first pass falls back to it).
    if (Filho(Root, "ListaMensagemRetorno") != nullptr && Filho(Root, "ListaMensagemRetornoLote") != nullptr)
      ProcessarMensagemErros(Root, Response, "ListaMensagemRetornoLote");
    Response.Data = LerData(Root, "DataRecebimento", FpFormatoDataRecebimento);
    Response.Protocolo = LerStr(Root, "Protocolo");

    TVexaXmlNodeArray Comps;
    if (AForma == rgListaNfse) {
      TVexaXmlNode* Lista = Filho(Root, "ListaNfse");
      if (Lista == nullptr) {
        if (!Familia().ListaNfseOuMensagens || Response.Erros().Count() == 0) AdicionarErro(Response, Cod202, Desc202);
        return;
      }
      Comps = Lista->Childrens().FindAllAnyNs("CompNfse");
    } else if (TVexaXmlNode* Comp = Filho(Root, "CompNfse")) {
      Comps.push_back(Comp);
    }
    if (Comps.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }

    int carregadas = 0;
    TIndiceNotas indice(notas);
    for (TVexaXmlNode* Comp : Comps) {
      TVexaXmlNode* InfNfse = Filho(Filho(Comp, "Nfse"), "InfNfse");
      if (InfNfse == nullptr) continue;  // no NFS-e in it
      TVexaXmlNode* Ident = Filho(InfNfse, "IdentificacaoRps");
      TRpsDaResposta Rps = RpsDaResposta(Ident);
      Rps.CnpjPrestador = abrasf::PrestadorDaNfse(InfNfse);
      const std::string& NumRps = Rps.Numero;
      TNotaFiscal* nota = nullptr;
      if (!NumRps.empty()) {
        // The invoice sent from that RPS (the whole identification), once.
        nota = indice.PorRps(Rps);
      } else if (enviadas == 1) {
        // The one RPS sent is the one issued.
        nota = notas.Items(0);
      } else {
        // Which note it belongs to is unknown: it is kept as a note of its own.
        AdicionarErro(Response, Cod208, std::string(Desc208) + " (" + CaminhoNumeroRps + " não encontrado em CompNfse)");
      }
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = LerStr(InfNfse, "Numero");
      resumo.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
      resumo.NumeroRps = NumRps;
      resumo.SerieRps = LerStr(Ident, "Serie");
      Response.NumeroNota = resumo.NumeroNota;
      Response.CodigoVerificacao = resumo.CodigoVerificacao;
      static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = resumo.CodigoVerificacao;

      TNotaFiscal& carregada = CarregarXmlNfse(nota, DocumentoRecebido(*Comp));
      SalvarXmlNfse(carregada);
      resumo.NomeArq = carregada.NomeArq;
      ++carregadas;
    }
    // No success without an NFS-e in a note (a CompNfse may hold none).
    if (carregadas == 0 && Response.Erros().Count() == 0) AdicionarErro(Response, Cod203, Desc203);
  });
}

}  // namespace vexa
